// yoklama-cli: the headless companion of the window, for scheduled collection
// and conversion.
#include "cli/ConsoleHost.h"
#include "commands/CommandRuns.h"
#include "convert/Conversion.h"
#include "drivers/ModelRegistry.h"
#include "platform/DataProtection.h"
#include "platform/Dispatch.h"
#include "platform/Process.h"
#include "platform/RunLock.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* Help = "Kullanım: yoklama-cli collect|clock|door|convert [SEÇENEKLER]\n"
                   "\n"
                   "collect: ayar dosyasındaki her terminalin kayıtlarını veri ve yedek dosyalarına\n"
                   "aktarır, pencerenin \"Kayıtları Aktar\" düğmesiyle aynı işi yapar.\n"
                   "clock (ya da set-clock): her terminalin saatini bilgisayarın saatine ayarlar\n"
                   "(\"Saat & Tarih Ayarla\").\n"
                   "door (ya da open-door): kapısı açılabilen her terminalin kapısını açar\n"
                   "(\"Kapıyı Aç\").\n"
                   "convert: ayar dosyasının INPUT bölümündeki tablo dosyasını (csvFile) ve metin\n"
                   "dosyasını (txtFile), hangisi varsa, veri ve yedek dosyalarına satır olarak ekler\n"
                   "(\"Dönüştür\"); --new, --all, --delete ve --no-delete onunla kullanılmaz.\n"
                   "\n"
                   "Seçenekler:\n"
                   "  --settings DOSYA   ayar dosyası (--settings=DOSYA da olur; varsayılan: programın\n"
                   "                     yanındaki yoklama.ini, pencerenin kullandığı dosya)\n"
                   "  --new              yalnız yeni kayıtları oku (varsayılan)\n"
                   "  --all              tüm kayıtları oku\n"
                   "  --delete           başarılı aktarımdan sonra terminaldeki kayıtları sil\n"
                   "  --no-delete        silme (varsayılan: ayar dosyasındaki scSil)\n"
                   "  --verbose          yazılan her kayıt satırını da göster\n"
                   "  -q, --quiet        yalnız hataları ve nedenlerini (standart hataya) yaz\n"
                   "  --json             sonucu standart çıkışa tek bir JSON belgesi olarak yaz\n"
                   "  -v, --version      sürümü göster\n"
                   "  -h, --help         bu yardımı göster\n"
                   "\n"
                   "Her terminal için bir durum satırı ve sonunda bir özet yazar.\n"
                   "Başarısız her terminal için nedeni standart hataya yazılır.\n"
                   "Aynı ayar dosyasıyla ikinci bir aktarım, ilki sürerken başlamaz.\n"
                   "\n"
                   "Çıkış kodları:\n"
                   "  0  her terminal uyarısız başarılı: \"Ok.\", \" Kayıtlar AKTARILDI.\" ya da\n"
                   "     bağlantısı kurulup aktarılacak kaydı olmayan \" Aktarılacak Kayıt YOK.\"\n"
                   "  1  en az bir terminal başarısız ya da uyarılı (devre dışı kalmış olabilir,\n"
                   "     tarihi için yazılmayan ya da yeniden gelebilecek kayıtlar; standart hataya\n"
                   "     yazılan satırına bakın); dönüştürmede tablo programı bulunamadı, tablo\n"
                   "     dosyası dönüştürülmedi\n"
                   "  2  kullanım veya ayar dosyası hatası\n"
                   "  3  aktarım ya da dönüştürme bir hatayla durdu (dönüştürmede o ana kadar\n"
                   "     yazılan satırlar dosyalarda kalır; kaç satır olduğu standart hataya yazılır)\n"
                   "  4  bir sinyalle (SIGINT, SIGTERM, SIGHUP) durduruldu; o anki terminalin\n"
                   "     o ana kadar okunan kayıtları yazıldı, terminal silinmedi\n"
                   "  5  aynı ayar dosyasıyla başka bir aktarım ya da dönüştürme sürüyor\n";

enum ExitCode {
    ExitOk = 0,
    ExitTerminalFailed = 1,
    ExitUsage = 2,
    ExitRunStopped = 3,
    ExitSignal = 4,
    ExitLocked = 5
};

int usageError(const std::string& message) {
    std::fprintf(stderr, "yoklama-cli: %s\n(yardım için: yoklama-cli --help)\n", message.c_str());
    return ExitUsage;
}

int settingsError(const QString& file, const std::string& message) {
    std::fprintf(stderr, "yoklama-cli: ayar dosyası %s: %s\n",
                 QDir::toNativeSeparators(file).toUtf8().constData(), message.c_str());
    return ExitUsage;
}

void onStopSignal(int signal) {
    yoklama::ConsoleHost::requestStop(signal);
}

// SIGINT, SIGTERM and SIGHUP stop the run at the next record boundary instead
// of killing it between a fetch and its lines; SIGXFSZ becomes the write error
// it stands for.
void installSignalHandlers() {
    yoklama::platform::onStopRequest(onStopSignal);
    yoklama::platform::reportFileSizeLimitAsError();
    std::signal(SIGPIPE, SIG_IGN);
}

const char* signalName(int s) {
    switch (s) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "bir";
    }
}

bool collectsAny(const yoklama::TerminalTable& table) {
    for (const auto& r : table) {
        const yoklama::ModelEntry* m = yoklama::findModel(r.model);
        if (m != nullptr && m->collectRecords != nullptr)
            return true;
    }
    return false;
}

// The model strings this build collects, for the message of a file that lists none.
std::string collectedModels() {
    std::string out;
    for (const auto& m : yoklama::modelRegistry()) {
        if (m.collectRecords == nullptr)
            continue;
        out += out.empty() ? "\"" : ", \"";
        out.append(m.model).append("\"");
    }
    return out;
}

// The result as one JSON document, for a scheduler that reads it.
void printJson(const yoklama::ConsoleHost& host, const QString& settingsFile, int exitCode,
               const QString& stopped) {
    QJsonArray terminals;
    const auto& table = host.terminalTable();
    for (int i = 0; i < static_cast<int>(table.size()); ++i) {
        const yoklama::TReader& r = table[static_cast<std::size_t>(i)];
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
        terminals.append(t);
    }
    QJsonObject doc{{"settings", QDir::toNativeSeparators(settingsFile)},
                    {"exitCode", exitCode},
                    {"lines", static_cast<qint64>(host.recordLines())},
                    {"terminals", terminals}};
    if (host.backupLines() != host.recordLines())
        doc["backupLines"] = static_cast<qint64>(host.backupLines());
    if (!stopped.isEmpty())
        doc["stoppedBy"] = stopped;
    std::fputs(QJsonDocument(doc).toJson(QJsonDocument::Indented).constData(), stdout);
}

const char* stepOutcome(yoklama::ConversionStep::Outcome o) {
    switch (o) {
    case yoklama::ConversionStep::NotPresent:
        return "absent";
    case yoklama::ConversionStep::Converted:
        return "converted";
    case yoklama::ConversionStep::NoSpreadsheet:
        return "noSpreadsheet";
    case yoklama::ConversionStep::Failed:
        return "failed";
    case yoklama::ConversionStep::NotRun:
        return "notRun";
    }
    return "failed";
}

// The conversion's result as one JSON document.
void printConversionJson(const QString& settingsFile, int exitCode, const yoklama::ConversionInputs& in,
                         const yoklama::ConversionResult& result, const QString& error,
                         const QString& stopped) {
    const auto step = [](const QString& kind, const QString& path, const yoklama::ConversionStep& s) {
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
    std::fputs(QJsonDocument(doc).toJson(QJsonDocument::Indented).constData(), stdout);
}

// yoklama-cli convert: the window's conversion, from the settings file's INPUT
// and OUTPUT values.
int runConvert(yoklama::ConsoleHost& host, const yoklama::ConversionInputs& inputs,
               const QString& settingsFile, yoklama::ConsoleHost::Output output) {
    const bool talk =
        output == yoklama::ConsoleHost::Output::Normal || output == yoklama::ConsoleHost::Output::Verbose;
    yoklama::platform::ControlHost automation;
    yoklama::ConversionResult result;
    QString error;
    try {
        yoklama::runConversion(host, automation, inputs, result);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    const bool stopped = host.stopRequested() && !error.isEmpty();
    if (talk) {
        const auto report = [](const char* kind, const QString& path, const yoklama::ConversionStep& s) {
            const QByteArray name = QDir::toNativeSeparators(path).toUtf8();
            switch (s.outcome) {
            case yoklama::ConversionStep::NotPresent:
                std::printf("%s %s: yok, atlandı\n", kind,
                            path.isEmpty() ? "(verilmemiş)" : name.constData());
                break;
            case yoklama::ConversionStep::Converted:
                std::printf("%s %s: %zu satır dönüştürüldü\n", kind, name.constData(), s.lines);
                break;
            case yoklama::ConversionStep::NoSpreadsheet:
                std::printf("%s %s: dönüştürülmedi (tablo programı yok)\n", kind, name.constData());
                break;
            case yoklama::ConversionStep::Failed:
                std::printf("%s %s: hata; %zu satır yazıldı\n", kind, name.constData(), s.lines);
                break;
            case yoklama::ConversionStep::NotRun:
                std::printf("%s %s: dönüştürülmedi (önceki hata)\n", kind, name.constData());
                break;
            }
        };
        report("Tablo dosyası", inputs.sheetFile, result.sheet);
        report("Metin dosyası", inputs.textFile, result.text);
        std::printf("Özet: %zu kayıt satırı yazıldı.\n", result.sheet.lines + result.text.lines);
        std::fflush(stdout);
    }
    int code = ExitOk;
    if (stopped) {
        code = ExitSignal;
        std::fprintf(stderr, "yoklama-cli: %s sinyaliyle durduruldu: %s\n",
                     signalName(yoklama::ConsoleHost::stopSignal()), error.toUtf8().constData());
    } else if (!error.isEmpty()) {
        code = ExitRunStopped;
        std::fprintf(stderr, "yoklama-cli: dönüştürme durdu: %s\n", error.toUtf8().constData());
    } else if (result.sheet.outcome == yoklama::ConversionStep::NoSpreadsheet) {
        code = ExitTerminalFailed;
    }
    if (output == yoklama::ConsoleHost::Output::Json)
        printConversionJson(settingsFile, code, inputs, result, stopped ? QString() : error,
                            stopped ? QString::fromLatin1(signalName(yoklama::ConsoleHost::stopSignal()))
                                    : QString());
    return code;
}

} // namespace

int main(int argc, char** argv) {
    // Before anything else: a stop asked for while the program starts must not
    // kill it with a default action.
    installSignalHandlers();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(YOKLAMA_VERSION));

    QCommandLineParser parser;
    const QCommandLineOption settingsOpt("settings", {}, "DOSYA");
    const QCommandLineOption newOpt("new"), allOpt("all"), deleteOpt("delete"), noDeleteOpt("no-delete");
    const QCommandLineOption verboseOpt("verbose"), jsonOpt("json");
    const QCommandLineOption quietOpt(QStringList{"q", "quiet"});
    const QCommandLineOption helpOpt(QStringList{"h", "help"});
    const QCommandLineOption versionOpt(QStringList{"v", "version"});
    parser.addOptions({settingsOpt, newOpt, allOpt, deleteOpt, noDeleteOpt, verboseOpt, quietOpt, jsonOpt,
                       helpOpt, versionOpt});
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText().toStdString());
    if (parser.isSet(helpOpt)) {
        std::fputs(Help, stdout);
        return ExitOk;
    }
    if (parser.isSet(versionOpt)) {
        std::printf("yoklama-cli %s\n", YOKLAMA_VERSION);
        return ExitOk;
    }
    const QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        return usageError("bir komut gerekli");
    QString command = args[0];
    // The longer names of the clock and door commands are the same commands.
    if (command == "set-clock")
        command = QStringLiteral("clock");
    else if (command == "open-door")
        command = QStringLiteral("door");
    if (command != "collect" && command != "clock" && command != "door" && command != "convert")
        return usageError("bilinmeyen komut: " + command.toStdString());
    const bool convert = command == "convert";
    if (convert && (parser.isSet(newOpt) || parser.isSet(allOpt) || parser.isSet(deleteOpt) ||
                    parser.isSet(noDeleteOpt)))
        return usageError("--new, --all, --delete ve --no-delete convert ile kullanılmaz");
    if (args.size() > 1)
        return usageError("fazla bağımsız değişken: " + args[1].toStdString());
    if (parser.isSet(newOpt) && parser.isSet(allOpt))
        return usageError("--new ve --all birlikte kullanılamaz");
    if (parser.isSet(deleteOpt) && parser.isSet(noDeleteOpt))
        return usageError("--delete ve --no-delete birlikte kullanılamaz");
    const int outputs =
        int(parser.isSet(verboseOpt)) + int(parser.isSet(quietOpt)) + int(parser.isSet(jsonOpt));
    if (outputs > 1)
        return usageError("--verbose, --quiet ve --json birlikte kullanılamaz");
    if (parser.values(settingsOpt).size() > 1)
        return usageError("--settings bir kez verilir");

    const QString exeDir = QCoreApplication::applicationDirPath();
    // The window's settings file: "<its executable>.ini" beside it.
    const QString settingsFile = parser.isSet(settingsOpt)
                                     ? parser.value(settingsOpt)
                                     : yoklama::settingsFileFor(exeDir + QStringLiteral("/yoklama"));
    const auto mode =
        parser.isSet(allOpt) ? yoklama::ConsoleHost::ReadMode::All : yoklama::ConsoleHost::ReadMode::New;
    std::optional<bool> deleteAfter;
    if (parser.isSet(deleteOpt) || parser.isSet(noDeleteOpt))
        deleteAfter = parser.isSet(deleteOpt);
    const auto output = parser.isSet(jsonOpt)      ? yoklama::ConsoleHost::Output::Json
                        : parser.isSet(quietOpt)   ? yoklama::ConsoleHost::Output::Quiet
                        : parser.isSet(verboseOpt) ? yoklama::ConsoleHost::Output::Verbose
                                                   : yoklama::ConsoleHost::Output::Normal;
    const bool talk =
        output == yoklama::ConsoleHost::Output::Normal || output == yoklama::ConsoleHost::Output::Verbose;

    // Anything there but a regular file (a folder, a FIFO, a device) is refused by
    // the reading below, which never waits on it.
    if (!QFileInfo::exists(settingsFile))
        return usageError("ayar dosyası bulunamadı: " + settingsFile.toStdString());

    yoklama::LoadedSettings loaded;
    try {
        auto protection = yoklama::platform::makeDataProtection();
        loaded = yoklama::readSettingsFile(settingsFile, QDir::toNativeSeparators(exeDir) + QDir::separator(),
                                           *protection);
    } catch (const std::exception& e) {
        return usageError(std::string("ayarlar okunamadı: ") + e.what());
    }
    if (!loaded.damage.isEmpty()) {
        for (const auto& d : loaded.damage)
            std::fprintf(stderr, "yoklama-cli: %s\n", d.toUtf8().constData());
        return settingsError(settingsFile, "bozuk; aktarım yapılmadı");
    }
    for (const auto& w : loaded.warnings)
        std::fprintf(stderr, "uyarı: %s\n", w.toUtf8().constData());
    if (command == "collect" && !collectsAny(loaded.values.readers))
        return settingsError(settingsFile,
                             "bu sürümün aktarabildiği modelde (" + collectedModels() + ") terminal yok");
    // The table is never empty: a file that lists no terminal still gives one
    // at the default address, which no command is to reach.
    if (!convert && loaded.listedTerminals == 0)
        return settingsError(settingsFile, "listelenmiş terminal yok (hiçbir terminal bölümünde IP yok)");
    const bool del = deleteAfter.value_or(loaded.values.scSil);
    const yoklama::ConversionInputs inputs{loaded.values.csvFile, loaded.values.txtFile};

    // Two runs over the same settings would write the same files and talk to
    // the same terminals: the second one leaves at once.
    yoklama::platform::RunLock lock;
    switch (lock.tryLock(QFile::encodeName(settingsFile).toStdString())) {
    case yoklama::platform::RunLock::Result::Locked:
        break;
    case yoklama::platform::RunLock::Result::HeldByAnother:
        std::fprintf(
            stderr,
            "yoklama-cli: aynı ayar dosyasıyla başka bir aktarım ya da dönüştürme sürüyor (%s kilitli)\n",
            lock.path().c_str());
        return ExitLocked;
    case yoklama::platform::RunLock::Result::Failed:
        return settingsError(settingsFile, "kilitlenemedi: " + lock.path().string() + ": " + lock.error());
    }

    yoklama::ConsoleHost host(std::move(loaded.values), mode, del, output,
                              std::make_unique<yoklama::platform::ControlHost>(), stdout, stderr);
    if (convert)
        return runConvert(host, inputs, settingsFile, output);
    try {
        if (command == "clock")
            yoklama::runSetClock(host);
        else if (command == "door")
            yoklama::runOpenDoor(host);
        else
            yoklama::runTransfer(host);
        host.finish();
    } catch (const std::exception& e) {
        host.finish();
        std::fprintf(stderr, "yoklama-cli: %s durdu: %s\n", command == "collect" ? "aktarım" : "komut",
                     e.what());
        if (output == yoklama::ConsoleHost::Output::Json)
            printJson(host, settingsFile, ExitRunStopped, {});
        return ExitRunStopped;
    }

    int ok = 0, failed = 0, skipped = 0, notStarted = 0;
    const auto& table = host.terminalTable();
    for (int i = 0; i < static_cast<int>(table.size()); ++i) {
        switch (host.outcome(i)) {
        case yoklama::ConsoleHost::Outcome::NotRun:
            if (host.stopRequested() && i >= host.startedCount())
                ++notStarted;
            else
                ++skipped;
            break;
        case yoklama::ConsoleHost::Outcome::Ok:
        case yoklama::ConsoleHost::Outcome::Warning:
            ++ok;
            break;
        case yoklama::ConsoleHost::Outcome::Failed:
            ++failed;
            break;
        }
    }
    if (talk) {
        // The backup file may hold fewer lines than the data file: a line whose
        // record may already count as delivered stays in the data file alone.
        const std::string lines = host.backupLines() == host.recordLines()
                                      ? std::to_string(host.recordLines()) + " kayıt satırı yazıldı"
                                      : "veri dosyasına " + std::to_string(host.recordLines()) +
                                            ", yedek dosyasına " + std::to_string(host.backupLines()) +
                                            " kayıt satırı yazıldı";
        std::printf("Özet: %zu terminal, %d Ok. (%d uyarılı), %d Fail., %d atlandı; %s, %zu hata satırı.\n",
                    table.size(), ok, host.warnings(), failed, skipped, lines.c_str(), host.errorLines());
    }
    const int code = host.stopRequested()                  ? ExitSignal
                     : failed == 0 && host.warnings() == 0 ? ExitOk
                                                           : ExitTerminalFailed;
    if (host.stopRequested())
        std::fprintf(stderr, "yoklama-cli: %s sinyaliyle durduruldu; %d terminale başlanmadı.\n",
                     signalName(yoklama::ConsoleHost::stopSignal()), notStarted);
    if (output == yoklama::ConsoleHost::Output::Json)
        printJson(host, settingsFile, code,
                  host.stopRequested() ? QString::fromLatin1(signalName(yoklama::ConsoleHost::stopSignal()))
                                       : QString());
    return code;
}
