#include "cli/Summary.h"

#include "cli/ConsoleHost.h"
#include "cli/ExitCodes.h"
#include "convert/Conversion.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <string>

namespace yoklama::cli {
namespace {

const char* stepOutcome(ConversionStep::Outcome o) {
    switch (o) {
    case ConversionStep::NotPresent:
        return "absent";
    case ConversionStep::Converted:
        return "converted";
    case ConversionStep::NoSpreadsheet:
        return "noSpreadsheet";
    case ConversionStep::Failed:
        return "failed";
    case ConversionStep::NotRun:
        return "notRun";
    }
    return "failed";
}

} // namespace

TerminalCounts countTerminals(const ConsoleHost& host) {
    TerminalCounts c;
    const auto& table = host.terminalTable();
    for (int i = 0; i < static_cast<int>(table.size()); ++i) {
        switch (host.outcome(i)) {
        case ConsoleHost::Outcome::NotRun:
            if (host.stopRequested() && i >= host.startedCount())
                ++c.notStarted;
            else
                ++c.skipped;
            break;
        case ConsoleHost::Outcome::Ok:
        case ConsoleHost::Outcome::Warning:
            ++c.ok;
            break;
        case ConsoleHost::Outcome::Failed:
            ++c.failed;
            break;
        }
    }
    return c;
}

void printRunSummary(std::FILE* out, const ConsoleHost& host, const TerminalCounts& counts) {
    // The backup file may hold fewer lines than the data file: a line whose
    // record may already count as delivered stays in the data file alone.
    const std::string lines = host.backupLines() == host.recordLines()
                                  ? std::to_string(host.recordLines()) + " kayıt satırı yazıldı"
                                  : "veri dosyasına " + std::to_string(host.recordLines()) +
                                        ", yedek dosyasına " + std::to_string(host.backupLines()) +
                                        " kayıt satırı yazıldı";
    std::fprintf(out, "Özet: %zu terminal, %d Ok. (%d uyarılı), %d Fail., %d atlandı; %s, %zu hata satırı.\n",
                 host.terminalTable().size(), counts.ok, host.warnings(), counts.failed, counts.skipped,
                 lines.c_str(), host.errorLines());
}

int runExitCode(const ConsoleHost& host, const TerminalCounts& counts) {
    return host.stopRequested()                         ? ExitSignal
           : counts.failed == 0 && host.warnings() == 0 ? ExitOk
                                                        : ExitTerminalFailed;
}

QJsonObject terminalJson(const ConsoleHost& host, int i) {
    const TReader& r = host.terminalTable()[static_cast<std::size_t>(i)];
    const QString status = host.status(i);
    QJsonObject t{{"siraNo", r.siraNo},
                  {"address", r.IP},
                  {"port", r.Port},
                  {"model", QString::fromStdString(r.model)},
                  {"status", status.isEmpty() ? QJsonValue() : QJsonValue(status)},
                  {"lines", static_cast<qint64>(host.recordLines(i))}};
    static const char* const Outcomes[] = {nullptr, "ok", "warning", "failed"};
    const char* outcome = Outcomes[static_cast<int>(host.outcome(i))];
    t["outcome"] = outcome == nullptr ? QJsonValue() : QJsonValue(QString::fromLatin1(outcome));
    if (host.backupLines(i) != host.recordLines(i))
        t["backupLines"] = static_cast<qint64>(host.backupLines(i));
    if (const std::size_t skipped = host.skippedRecords(i); skipped > 0)
        t["skipped"] = static_cast<qint64>(skipped);
    const QString reason = host.statusDetail(i);
    t["reason"] = reason.isEmpty() ? QJsonValue() : QJsonValue(reason);
    return t;
}

QJsonObject runJson(const ConsoleHost& host, const QString& settingsFile, int exitCode,
                    const QString& stopped) {
    QJsonArray terminals;
    for (int i = 0; i < static_cast<int>(host.terminalTable().size()); ++i)
        terminals.append(terminalJson(host, i));
    QJsonObject doc{{"settings", QDir::toNativeSeparators(settingsFile)},
                    {"exitCode", exitCode},
                    {"lines", static_cast<qint64>(host.recordLines())},
                    {"terminals", terminals}};
    if (host.backupLines() != host.recordLines())
        doc["backupLines"] = static_cast<qint64>(host.backupLines());
    if (!stopped.isEmpty())
        doc["stoppedBy"] = stopped;
    return doc;
}

QJsonObject oneTerminalJson(const ConsoleHost& host, int index, const QString& settingsFile, int exitCode,
                            const QString& stopped) {
    QJsonObject doc{{"settings", QDir::toNativeSeparators(settingsFile)},
                    {"exitCode", exitCode},
                    {"terminals", QJsonArray{terminalJson(host, index)}}};
    if (!stopped.isEmpty())
        doc["stoppedBy"] = stopped;
    return doc;
}

int oneTerminalExitCode(const ConsoleHost& host, int index) {
    return host.outcome(index) == ConsoleHost::Outcome::Ok ? ExitOk : ExitTerminalFailed;
}

void printJson(std::FILE* out, const QJsonObject& document) {
    std::fputs(QJsonDocument(document).toJson(QJsonDocument::Indented).constData(), out);
    std::fflush(out);
}

void printConversionReport(std::FILE* out, const ConversionInputs& inputs, const ConversionResult& result) {
    const auto report = [out](const char* kind, const QString& path, const ConversionStep& s) {
        const QByteArray name = QDir::toNativeSeparators(path).toUtf8();
        switch (s.outcome) {
        case ConversionStep::NotPresent:
            std::fprintf(out, "%s %s: yok, atlandı\n", kind,
                         path.isEmpty() ? "(verilmemiş)" : name.constData());
            break;
        case ConversionStep::Converted:
            std::fprintf(out, "%s %s: %zu satır dönüştürüldü\n", kind, name.constData(), s.lines);
            break;
        case ConversionStep::NoSpreadsheet:
            std::fprintf(out, "%s %s: dönüştürülmedi (tablo programı yok)\n", kind, name.constData());
            break;
        case ConversionStep::Failed:
            std::fprintf(out, "%s %s: hata; %zu satır yazıldı\n", kind, name.constData(), s.lines);
            break;
        case ConversionStep::NotRun:
            std::fprintf(out, "%s %s: dönüştürülmedi (önceki hata)\n", kind, name.constData());
            break;
        }
    };
    report("Tablo dosyası", inputs.sheetFile, result.sheet);
    report("Metin dosyası", inputs.textFile, result.text);
    std::fprintf(out, "Özet: %zu kayıt satırı yazıldı.\n", result.sheet.lines + result.text.lines);
    std::fflush(out);
}

QJsonObject conversionJson(const QString& settingsFile, int exitCode, const ConversionInputs& in,
                           const ConversionResult& result, const QString& error, const QString& stopped) {
    const auto step = [](const QString& kind, const QString& path, const ConversionStep& s) {
        return QJsonObject{
            {"input", kind},
            {"path", path.isEmpty() ? QJsonValue() : QJsonValue(QDir::toNativeSeparators(path))},
            {"outcome", QString::fromLatin1(stepOutcome(s.outcome))},
            {"lines", static_cast<qint64>(s.lines)}};
    };
    QJsonObject doc{{"settings", QDir::toNativeSeparators(settingsFile)},
                    {"exitCode", exitCode},
                    {"lines", static_cast<qint64>(result.sheet.lines + result.text.lines)},
                    {"inputs", QJsonArray{step("sheet", in.sheetFile, result.sheet),
                                          step("text", in.textFile, result.text)}}};
    if (!error.isEmpty())
        doc["error"] = error;
    if (!stopped.isEmpty())
        doc["stoppedBy"] = stopped;
    return doc;
}

} // namespace yoklama::cli
