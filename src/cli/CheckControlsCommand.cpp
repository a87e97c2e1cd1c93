#include "cli/CheckControlsCommand.h"

#include "cli/Command.h"
#include "cli/ExitCodes.h"
#include "cli/Summary.h"
#include "runs/ControlCheck.h"
#include "drivers/ModelRegistry.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

namespace yoklama::cli {
namespace {

using Verdict = ComponentCheck::Verdict;

const char* verdictKey(Verdict v) {
    switch (v) {
    case Verdict::Matches:
        return "matches";
    case Verdict::Differs:
        return "differs";
    case Verdict::NotCheckable:
        return "notCheckable";
    case Verdict::Missing:
        break;
    }
    return "missing";
}

const char* verdictText(Verdict v) {
    switch (v) {
    case Verdict::Matches:
        return "uyuyor";
    case Verdict::Differs:
        return "FARKLI";
    case Verdict::NotCheckable:
        return "denetlenemedi";
    case Verdict::Missing:
        break;
    }
    return "YOK";
}

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// "SBXPC {2894E36D-…}" or "FKAttend.dll".
std::string componentName(const ComponentCheck& c) {
    return c.clsid.empty() ? c.name : c.name + " " + c.clsid;
}

// The file and its bitness after a component that was found; a missing
// one's summary names its file itself.
std::string where(const ComponentCheck& c) {
    if (c.file.empty() || c.verdict == Verdict::Missing)
        return {};
    return " (" + c.file + (c.bitness.empty() ? "" : ", " + c.bitness) + ")";
}

bool passed(const ComponentCheck& c) {
    return c.verdict == Verdict::Matches || c.verdict == Verdict::NotCheckable;
}

// One line a model and one a difference; failuresOnly leaves out the models
// whose components are all as the program calls them, and the closing line.
void printReport(std::FILE* out, const ControlCheckReport& report, bool failuresOnly) {
    std::vector<bool> told(report.components.size(), false);
    for (const ModelCheck& m : report.models) {
        if (failuresOnly && std::all_of(m.components.begin(), m.components.end(),
                                        [&](std::size_t i) { return passed(report.components[i]); }))
            continue;
        std::string line = m.model + ":";
        if (m.components.empty())
            line += " denetim ya da kütüphane kullanmıyor";
        for (std::size_t i = 0; i < m.components.size(); ++i) {
            const ComponentCheck& c = report.components[m.components[i]];
            line += (i == 0 ? " " : "; ") + componentName(c) + " " + verdictText(c.verdict);
            if (!told[m.components[i]])
                line += ": " + c.summary + where(c);
        }
        std::fprintf(out, "%s\n", line.c_str());
        for (std::size_t index : m.components) {
            if (told[index])
                continue;
            told[index] = true;
            for (const std::string& d : report.components[index].differences)
                std::fprintf(out, "  %s: %s\n", report.components[index].name.c_str(), d.c_str());
        }
    }
    if (!failuresOnly)
        std::fprintf(out, report.passed()
                              ? "Her denetim programın çağırdığı gibi.\n"
                              : "Farklı ya da eksik denetimler var: yukarıdaki satırlara bakın.\n");
}

QJsonObject reportJson(const ControlCheckReport& report, int exitCode) {
    QJsonArray components;
    for (const ComponentCheck& c : report.components) {
        QJsonArray differences;
        for (const std::string& d : c.differences)
            differences.append(q(d));
        components.append(QJsonObject{{"name", q(c.name)},
                                      {"clsid", q(c.clsid)},
                                      {"verdict", verdictKey(c.verdict)},
                                      {"file", q(c.file)},
                                      {"bitness", q(c.bitness)},
                                      {"summary", q(c.summary)},
                                      {"differences", differences}});
    }
    QJsonArray models;
    for (const ModelCheck& m : report.models) {
        QJsonArray names;
        bool ok = true;
        for (std::size_t index : m.components) {
            const ComponentCheck& c = report.components[index];
            names.append(q(c.name));
            ok = ok && passed(c);
        }
        models.append(QJsonObject{{"model", q(m.model)}, {"components", names}, {"ok", ok}});
    }
    return QJsonObject{{"command", "check-controls"},
                       {"exitCode", exitCode},
                       {"ok", report.passed()},
                       {"models", models},
                       {"components", components}};
}

} // namespace

const CommandSpec& checkControlsSpec() {
    static const CommandSpec spec{
        .command = CommandName::CheckControls,
        .name = "check-controls",
        .usage = "[--model MODEL] [--json]",
        .help = "hiçbir terminale bağlanmadan, her modelin üreticisinin denetimini\n"
                "(ActiveX) ve kütüphanesini (FKAttend.dll) denetler: kayıtlı mı, hangi bit için,\n"
                "dosyası yerinde mi, oluşturulup başlatılabiliyor mu, ve programın çağırdığı her\n"
                "işlem aynı dağıtım kimliği, bağımsız değişken sayısı ve türleriyle var mı. Model\n"
                "başına bir satır, her fark için bir satır yazar; her şey uyuyorsa 0, bir fark ya\n"
                "da eksik varsa 1 ile çıkar. İlk aktarımdan önce çalıştırın.\n",
        // It reads no settings and reaches no terminal.
        .options = {Option::Model, Option::Verbose, Option::Quiet, Option::Json},
    };
    return spec;
}

int runCheckControls(platform::ControlHost& host, const std::filesystem::path& libraryFolder,
                     const std::optional<QString>& model, ConsoleHost::Output output, std::FILE* out,
                     std::FILE* err) {
    const std::string modelText = model ? model->toStdString() : std::string();
    const auto report =
        checkControls(host, libraryFolder, model ? std::optional<std::string_view>(modelText) : std::nullopt);
    if (!report) {
        std::string known;
        for (const ModelEntry& e : modelRegistry())
            known += (known.empty() ? "" : ", ") + std::string("\"") + std::string(e.model) + "\"";
        return usageError(err, "--model: bilinmeyen model \"" + modelText + "\" (modeller: " + known + ")");
    }
    const int code = report->passed() ? ExitOk : ExitTerminalFailed;
    if (output == ConsoleHost::Output::Json)
        printJson(out, reportJson(*report, code));
    else if (output == ConsoleHost::Output::Quiet)
        printReport(err, *report, true);
    else
        printReport(out, *report, false);
    return code;
}

} // namespace yoklama::cli
