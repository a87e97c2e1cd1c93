// yoklama-cli: the headless companion of the window, for scheduled collection.
#include "cli/ConsoleHost.h"
#include "collect/TransferRun.h"
#include "platform/DataProtection.h"
#include "platform/Dispatch.h"
#include "platform/Process.h"
#include "settings/ModelStrings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* Help =
    "Kullanım: yoklama-cli collect [SEÇENEKLER]\n"
    "\n"
    "Ayar dosyasındaki her terminalin kayıtlarını veri ve yedek dosyalarına aktarır,\n"
    "pencerenin \"Kayıtları Aktar\" düğmesiyle aynı işi yapar.\n"
    "\n"
    "Seçenekler:\n"
    "  --settings DOSYA   ayar dosyası (varsayılan: yoklama programının yanındaki yoklama.ini)\n"
    "  --new              yalnız yeni kayıtları oku (varsayılan)\n"
    "  --all              tüm kayıtları oku\n"
    "  --delete           başarılı aktarımdan sonra terminaldeki kayıtları sil\n"
    "  --no-delete        silme (varsayılan: ayar dosyasındaki scSil)\n"
    "  --verbose          yazılan her kayıt satırını da göster\n"
    "  --help             bu yardımı göster\n"
    "\n"
    "Her terminal için bir durum satırı ve sonunda bir özet yazar.\n"
    "Başarısız her terminal için nedeni standart hataya yazılır.\n"
    "\n"
    "Çıkış kodları:\n"
    "  0  her terminal \"Ok.\"\n"
    "  1  en az bir terminal başarısız (ya da devre dışı kalmış olabilir)\n"
    "  2  kullanım veya ayar dosyası hatası\n"
    "  3  aktarım bir hatayla durdu\n"
    "  4  bir sinyalle (SIGINT, SIGTERM, SIGHUP) durduruldu; o anki terminalin\n"
    "     o ana kadar okunan kayıtları yazıldı, terminal silinmedi\n";

enum ExitCode { ExitOk = 0, ExitTerminalFailed = 1, ExitUsage = 2, ExitRunStopped = 3, ExitSignal = 4 };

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
        switch (yoklama::modelKindOf(r.model)) {
        case yoklama::ModelKind::M1:
        case yoklama::ModelKind::M2:
        case yoklama::ModelKind::Quorvex:
        case yoklama::ModelKind::Nideka:
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Before anything else: a stop asked for while the program starts must not
    // kill it with a default action.
    installSignalHandlers();
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usageError("bir komut gerekli");
    if (args.contains("--help") || args.contains("-h")) {
        std::fputs(Help, stdout);
        return ExitOk;
    }
    if (args[0] != "collect")
        return usageError("bilinmeyen komut: " + args[0].toStdString());

    const QString exeDir = QCoreApplication::applicationDirPath();
    QString settingsFile = exeDir + "/yoklama.ini";
    std::optional<bool> deleteAfter;
    auto mode = yoklama::ConsoleHost::ReadMode::New;
    bool modeGiven = false;
    bool verbose = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--settings") {
            if (++i >= args.size())
                return usageError("--settings bir dosya adı ister");
            settingsFile = args[i];
        } else if (a == "--new" || a == "--all") {
            const auto m =
                a == "--all" ? yoklama::ConsoleHost::ReadMode::All : yoklama::ConsoleHost::ReadMode::New;
            if (modeGiven && m != mode)
                return usageError("--new ve --all birlikte kullanılamaz");
            mode = m;
            modeGiven = true;
        } else if (a == "--delete" || a == "--no-delete") {
            const bool d = a == "--delete";
            if (deleteAfter && *deleteAfter != d)
                return usageError("--delete ve --no-delete birlikte kullanılamaz");
            deleteAfter = d;
        } else if (a == "--verbose") {
            verbose = true;
        } else {
            return usageError("bilinmeyen seçenek: " + a.toStdString());
        }
    }
    const QFileInfo info(settingsFile);
    if (!info.exists())
        return usageError("ayar dosyası bulunamadı: " + settingsFile.toStdString());
    if (!info.isFile())
        return settingsError(settingsFile, "bir dosya değil");
    {
        // The profile layer reads an unreadable file as an empty one; a
        // scheduled run must not take that for a site without terminals.
        QFile probe(settingsFile);
        if (!probe.open(QIODevice::ReadOnly))
            return settingsError(settingsFile, "okunamadı: " + probe.errorString().toStdString());
    }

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
    if (!collectsAny(loaded.values.readers))
        return settingsError(settingsFile,
                             "bu sürümün aktarabildiği modelde (\"M1 (SBXPC)\", \"M2 (SB100DSP)\", "
                             "\"Quorvex\", \"Nideka X 659 U\") terminal yok");
    const bool del = deleteAfter.value_or(loaded.values.scSil);

    yoklama::ConsoleHost host(std::move(loaded.values), mode, del, verbose,
                              std::make_unique<yoklama::platform::ControlHost>(), stdout, stderr);
    try {
        yoklama::runTransfer(host);
        host.finish();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "yoklama-cli: aktarım durdu: %s\n", e.what());
        return ExitRunStopped;
    }

    int ok = 0, failed = 0, skipped = 0, notStarted = 0;
    const auto& table = host.terminalTable();
    for (int i = 0; i < static_cast<int>(table.size()); ++i) {
        const QString s = host.status(i);
        if (s.isEmpty() && host.stopRequested() && i >= host.startedCount()) {
            ++notStarted;
        } else if (s.isEmpty()) {
            ++skipped;
        } else if (s == "Ok.") {
            ++ok;
        } else {
            ++failed;
        }
    }
    std::printf(
        "Özet: %zu terminal, %d Ok., %d Fail., %d atlandı; %zu kayıt satırı yazıldı, %zu hata satırı.\n",
        table.size(), ok, failed, skipped, host.recordLines(), host.errorLines());
    if (host.stopRequested()) {
        std::fprintf(stderr, "yoklama-cli: %s sinyaliyle durduruldu; %d terminale başlanmadı.\n",
                     signalName(yoklama::ConsoleHost::stopSignal()), notStarted);
        return ExitSignal;
    }
    return failed == 0 && host.warnings() == 0 ? ExitOk : ExitTerminalFailed;
}
