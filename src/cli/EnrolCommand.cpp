#include "cli/EnrolCommand.h"

#include "cli/ExitCodes.h"
#include "cli/Summary.h"
#include "cli/TemplateFile.h"
#include "collect/EnrolTemplate.h"
#include "host/IntegerText.h"
#include "platform/Process.h"
#include "runs/TableRuns.h"

#include <QDir>
#include <QJsonArray>
#include <algorithm>

namespace yoklama::cli {
namespace {

QJsonValue fileValue(const CommandContext& context) {
    return context.templateFile ? QJsonValue(QDir::toNativeSeparators(*context.templateFile)) : QJsonValue();
}

// The 1-based numbers of the lines the upload takes as 0, as the upload reads them.
std::vector<int> rejectedLines(const std::vector<std::string>& lines) {
    std::vector<int> rejected;
    buildTemplate(lines, &rejected);
    return rejected;
}

// The template and the JSON document cannot share standard output.
std::string templateBesideTheDocument(const CliOptions& options) {
    return options.output == ConsoleHost::Output::Json && !options.templateFile
               ? "--json ile şablon standart çıkışa yazılamaz: --file DOSYA verin"
               : std::string();
}

// What a template of not one number says it holds.
std::string noNumberIn(const CommandContext& context, const TemplateText& text) {
    return (context.templateFile ? QDir::toNativeSeparators(*context.templateFile).toStdString()
                                 : std::string("standart giriş")) +
           ": şablonda hiç sayı yok (" +
           (text.lines.empty() ? std::string("boş")
                               : std::to_string(text.lines.size()) + " satırın hiçbiri sayı değil") +
           "); terminale bir şey gönderilmedi";
}

} // namespace

const CommandSpec& EnrolCommand::spec(Action action) {
    // The write always sends person 1, finger 0, whatever the fields hold.
    static const CommandSpec read{
        .command = CommandName::EnrolRead,
        .name = "enrol read",
        .usage = "--terminal NO [--file DOSYA] [SEÇENEKLER]",
        .help = "terminalden parmak izi şablonunu okur (\"Parmak İzi Verisi\", \"Oku\"),\n"
                "satır başına bir sayı olarak DOSYA'ya (verilmezse standart çıkışa) yazar: Quorvex\n"
                "kişi 1, parmak 0 şablonunu verir (354 satır); M1 (SBXPC) --person ve --finger ile\n"
                "verilen kişinin parmağını (6917 satır).\n",
        .options = {Option::Settings, Option::Terminal, Option::File, Option::Person, Option::Finger,
                    Option::Log, Option::Verbose, Option::Quiet, Option::Json},
        .required = {Option::Terminal},
        .check = templateBesideTheDocument,
        .make = []() -> std::unique_ptr<Command> { return std::make_unique<EnrolCommand>(Action::Read); },
    };
    static const CommandSpec write{
        .command = CommandName::EnrolWrite,
        .name = "enrol write",
        .usage = read.usage,
        .help = "DOSYA'daki (verilmezse standart girişteki) şablonun ilk 354 satırını\n"
                "terminale kişi 1, parmak 0 olarak yazar (\"Yaz\"); sayı olmayan satır 0 gönderilir\n"
                "ve standart hataya yazılır. Hiç sayı olmayan (boş) bir şablon gönderilmez.\n",
        .options = {Option::Settings, Option::Terminal, Option::File, Option::Log, Option::Verbose,
                    Option::Quiet, Option::Json},
        .required = {Option::Terminal},
        .make = []() -> std::unique_ptr<Command> { return std::make_unique<EnrolCommand>(Action::Write); },
    };
    return action == Action::Read ? read : write;
}

void EnrolCommand::say(const ConsoleHost& host, const CommandContext& context,
                       const std::string& text) const {
    if (context.output != ConsoleHost::Output::Normal && context.output != ConsoleHost::Output::Verbose)
        return;
    const TReader& r = host.terminalTable()[static_cast<std::size_t>(context.terminal)];
    // The template on standard output leaves it to the template alone.
    std::FILE* const to = m_action == Action::Read && !context.templateFile ? context.err : context.out;
    std::fprintf(to, "%3d  %s:%d  %s  %s\n", r.siraNo, r.IP.toUtf8().constData(), r.Port, r.model.c_str(),
                 text.c_str());
}

int EnrolCommand::finish(ConsoleHost& host, const CommandContext& context, int code, const QJsonObject& templ,
                         const QString& error) {
    QJsonObject doc = oneTerminalJson(
        host, context.terminal, context.settingsFile, code,
        code == ExitSignal ? QString::fromLatin1(signalName(ConsoleHost::stopSignal())) : QString());
    doc["template"] = templ;
    if (!error.isEmpty())
        doc["error"] = error;
    report(context, doc);
    return code;
}

int EnrolCommand::stoppedBeforeTheTerminal(ConsoleHost& host, const CommandContext& context,
                                           const QJsonObject& templ) {
    std::fprintf(context.err, "yoklama-cli: %s ile durduruldu; terminale başlanmadı.\n",
                 platform::stopRequestName(ConsoleHost::stopSignal()));
    return finish(host, context, ExitSignal, templ);
}

std::optional<int> EnrolCommand::takeTemplate(ConsoleHost& host, const CommandContext& context,
                                              const QJsonObject& templ, std::vector<std::string>& source) {
    // A file that is not there, or holds not one number, sends nothing.
    TemplateText text = readTemplate(context.templateFile ? &*context.templateFile : nullptr, context.in);
    // Ctrl+C while the template is typed or piped in ends the wait for it.
    if (host.stopRequested())
        return stoppedBeforeTheTerminal(host, context, templ);
    if (text.error.empty() && std::none_of(text.lines.begin(), text.lines.end(),
                                           [](const std::string& l) { return parseInt32(l).has_value(); }))
        text.error = noNumberIn(context, text);
    if (!text.error.empty()) {
        std::fprintf(context.err, "yoklama-cli: %s\n", text.error.c_str());
        return finish(host, context, ExitUsage, templ, QString::fromStdString(text.error));
    }
    source = std::move(text.lines);
    return std::nullopt;
}

int EnrolCommand::run(ConsoleHost& host, const CommandContext& context) {
    const bool read = m_action == Action::Read;
    const int index = context.terminal;
    QJsonObject templ{{"file", fileValue(context)}, {"lines", 0}};

    // What a write sends is read whole before the terminal is reached.
    std::vector<std::string> source;
    if (!read)
        if (const std::optional<int> refused = takeTemplate(host, context, templ, source))
            return *refused;
    if (host.stopRequested())
        return stoppedBeforeTheTerminal(host, context, templ);

    ConsoleEnrolPanel panel(context.person.value_or(QString()).toStdString(),
                            context.finger.value_or(QString()).toStdString(), source);
    try {
        if (read)
            runReadEnrolData(host.run(), panel, index + 1);
        else
            runWriteEnrolData(host.run(), panel, index + 1);
    } catch (const std::exception& e) {
        // The sequence has told the terminal's reason and released it.
        std::fprintf(context.err, "yoklama-cli: şablon %s durdu: %s\n", read ? "okuma" : "yazma", e.what());
        say(host, context, read ? "şablon okunamadı" : "şablon yazılamadı");
        return finish(host, context, ExitRunStopped, templ, QString::fromUtf8(e.what()));
    }

    if (host.stopRequested())
        std::fprintf(context.err, "yoklama-cli: %s geldi; terminaldeki işlem sonuna kadar yapıldı.\n",
                     platform::stopRequestName(ConsoleHost::stopSignal()));
    const QString reason = host.statusDetail(index);
    const bool failed = host.outcome(index) != ConsoleHost::Outcome::Ok &&
                        host.outcome(index) != ConsoleHost::Outcome::Warning;
    if (!reason.isEmpty()) {
        const TReader& r = host.terminalTable()[static_cast<std::size_t>(index)];
        std::fprintf(context.err, "yoklama-cli: %d. terminal %s:%d (%s): %s\n", r.siraNo,
                     r.IP.toUtf8().constData(), r.Port, r.model.c_str(), reason.toUtf8().constData());
    }
    const int code = oneTerminalExitCode(host, index);
    return read ? finishRead(host, context, code, failed, panel.memoLines(), templ)
                : finishWrite(host, context, code, failed, source, templ);
}

int EnrolCommand::finishWrite(ConsoleHost& host, const CommandContext& context, int code, bool failed,
                              const std::vector<std::string>& source, QJsonObject templ) {
    const std::vector<int> rejected = rejectedLines(source);
    QJsonArray rejectedJson;
    for (const int line : rejected)
        rejectedJson.append(line);
    templ["lines"] = static_cast<qint64>(source.size());
    templ["sent"] = failed ? 0 : TemplateElements;
    templ["rejectedLines"] = rejectedJson;
    if (failed) {
        say(host, context, "şablon yazılamadı");
        return finish(host, context, code, templ);
    }
    std::string text = "şablon yazıldı (kişi 1, parmak 0): " + std::to_string(TemplateElements) + " sayı";
    if (source.size() > static_cast<std::size_t>(TemplateElements))
        text +=
            "; " + std::to_string(source.size()) + " satırın ilk " + std::to_string(TemplateElements) + "'ü";
    else if (source.size() < static_cast<std::size_t>(TemplateElements))
        text += "; " + std::to_string(source.size()) + " satırdan sonrası 0";
    say(host, context, text);
    return finish(host, context, code, templ);
}

int EnrolCommand::finishRead(ConsoleHost& host, const CommandContext& context, int code, bool failed,
                             const std::vector<std::string>& lines, QJsonObject templ) {
    // A failed read leaves the file (or standard output) as it was, as the
    // window keeps its memo.
    if (failed || lines.empty()) {
        say(host, context, "şablon okunamadı");
        return finish(host, context, failed ? code : ExitTerminalFailed, templ);
    }
    templ["lines"] = static_cast<qint64>(lines.size());
    const std::string error = context.templateFile ? writeTemplateFile(*context.templateFile, lines)
                                                   : writeTemplate(context.out, lines);
    if (!error.empty()) {
        // The terminal keeps its template: nothing of it is lost, and the old
        // file is as it was.
        std::fprintf(context.err, "yoklama-cli: okunan şablon yazılamadı%s: %s\n",
                     context.templateFile ? ", eski dosya olduğu gibi kaldı" : "", error.c_str());
        templ["written"] = false;
        say(host, context, "şablon okundu, dosyaya yazılamadı");
        return finish(host, context, ExitRunStopped, templ, QString::fromStdString(error));
    }
    templ["written"] = true;
    say(host, context,
        "şablon okundu: " + std::to_string(lines.size()) + " satır" +
            (context.templateFile ? " -> " + QDir::toNativeSeparators(*context.templateFile).toStdString()
                                  : std::string()));
    return finish(host, context, code, templ);
}

} // namespace yoklama::cli
