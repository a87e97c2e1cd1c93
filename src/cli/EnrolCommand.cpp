#include "cli/EnrolCommand.h"

#include "cli/ExitCodes.h"
#include "cli/Summary.h"
#include "cli/TemplateFile.h"
#include "collect/EnrolTemplate.h"
#include "collect/IntegerText.h"
#include "commands/CommandRuns.h"
#include "platform/Process.h"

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

} // namespace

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

int EnrolCommand::run(ConsoleHost& host, const CommandContext& context) {
    const bool read = m_action == Action::Read;
    const int index = context.terminal;
    const TReader& r = host.terminalTable()[static_cast<std::size_t>(index)];
    // The template on standard output leaves it to the template alone.
    const bool talk =
        context.output == ConsoleHost::Output::Normal || context.output == ConsoleHost::Output::Verbose;
    std::FILE* const talkTo = read && !context.templateFile ? context.err : context.out;
    const auto say = [&](const std::string& text) {
        if (talk)
            std::fprintf(talkTo, "%3d  %s:%d  %s  %s\n", r.siraNo, r.IP.toUtf8().constData(), r.Port,
                         r.model.c_str(), text.c_str());
    };
    const auto tell = [&](const std::string& text) {
        std::fprintf(context.err, "yoklama-cli: %d. terminal %s:%d (%s): %s\n", r.siraNo,
                     r.IP.toUtf8().constData(), r.Port, r.model.c_str(), text.c_str());
    };
    QJsonObject templ{{"file", fileValue(context)}, {"lines", 0}};

    // What a write sends is read whole before the terminal is reached: a file
    // that is not there, or holds not one number, sends nothing.
    std::vector<std::string> source;
    if (!read) {
        TemplateText text = readTemplate(context.templateFile ? &*context.templateFile : nullptr, context.in);
        // Ctrl+C while the template is typed or piped in ends the wait for it.
        if (host.stopRequested())
            return stoppedBeforeTheTerminal(host, context, templ);
        if (text.error.empty() &&
            std::none_of(text.lines.begin(), text.lines.end(),
                         [](const std::string& l) { return parseInt32(l).has_value(); }))
            text.error =
                (context.templateFile ? QDir::toNativeSeparators(*context.templateFile).toStdString()
                                      : std::string("standart giriş")) +
                ": şablonda hiç sayı yok (" +
                (text.lines.empty() ? std::string("boş")
                                    : std::to_string(text.lines.size()) + " satırın hiçbiri sayı değil") +
                "); terminale bir şey gönderilmedi";
        if (!text.error.empty()) {
            std::fprintf(context.err, "yoklama-cli: %s\n", text.error.c_str());
            return finish(host, context, ExitUsage, templ, QString::fromStdString(text.error));
        }
        source = std::move(text.lines);
    }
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
        say(read ? "şablon okunamadı" : "şablon yazılamadı");
        return finish(host, context, ExitRunStopped, templ, QString::fromUtf8(e.what()));
    }

    if (host.stopRequested())
        std::fprintf(context.err, "yoklama-cli: %s geldi; terminaldeki işlem sonuna kadar yapıldı.\n",
                     platform::stopRequestName(ConsoleHost::stopSignal()));
    const QString reason = host.statusDetail(index);
    const bool failed = host.outcome(index) != ConsoleHost::Outcome::Ok &&
                        host.outcome(index) != ConsoleHost::Outcome::Warning;
    if (!reason.isEmpty())
        tell(reason.toStdString());
    int code = oneTerminalExitCode(host, index);
    if (!read) {
        const std::vector<int> rejected = rejectedLines(source);
        QJsonArray rejectedJson;
        for (const int line : rejected)
            rejectedJson.append(line);
        templ["lines"] = static_cast<qint64>(source.size());
        templ["sent"] = failed ? 0 : TemplateElements;
        templ["rejectedLines"] = rejectedJson;
        if (failed) {
            say("şablon yazılamadı");
        } else {
            std::string text =
                "şablon yazıldı (kişi 1, parmak 0): " + std::to_string(TemplateElements) + " sayı";
            if (source.size() > static_cast<std::size_t>(TemplateElements))
                text += "; " + std::to_string(source.size()) + " satırın ilk " +
                        std::to_string(TemplateElements) + "'ü";
            else if (source.size() < static_cast<std::size_t>(TemplateElements))
                text += "; " + std::to_string(source.size()) + " satırdan sonrası 0";
            say(text);
        }
        return finish(host, context, code, templ);
    }

    // A failed read leaves the file (or standard output) as it was, as the
    // window keeps its memo.
    const std::vector<std::string> lines = panel.memoLines();
    if (failed || lines.empty()) {
        say("şablon okunamadı");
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
        say("şablon okundu, dosyaya yazılamadı");
        return finish(host, context, ExitRunStopped, templ, QString::fromStdString(error));
    }
    templ["written"] = true;
    say("şablon okundu: " + std::to_string(lines.size()) + " satır" +
        (context.templateFile ? " -> " + QDir::toNativeSeparators(*context.templateFile).toStdString()
                              : std::string()));
    return finish(host, context, code, templ);
}

} // namespace yoklama::cli
