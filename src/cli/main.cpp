// yoklama-cli: the headless companion of the window, for scheduled collection.
#include "cli/ConsoleHost.h"
#include "collect/TransferRun.h"
#include "platform/DataProtection.h"
#include "platform/Dispatch.h"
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
    "Çıkış kodu: 0 her terminal \"Ok.\", 1 en az biri başarısız, 2 kullanım veya ayar hatası.\n";

int usageError(const std::string& message) {
    std::fprintf(stderr, "yoklama-cli: %s\n(yardım için: yoklama-cli --help)\n", message.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usageError("bir komut gerekli");
    if (args.contains("--help") || args.contains("-h")) {
        std::fputs(Help, stdout);
        return 0;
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
    if (!info.exists() || !info.isFile())
        return usageError("ayar dosyası bulunamadı: " + settingsFile.toStdString());

    yoklama::LoadedSettings loaded;
    try {
        auto protection = yoklama::platform::makeDataProtection();
        loaded = yoklama::readSettingsFile(settingsFile, QDir::toNativeSeparators(exeDir) + QDir::separator(),
                                           *protection);
    } catch (const std::exception& e) {
        return usageError(std::string("ayarlar okunamadı: ") + e.what());
    }
    for (const auto& w : loaded.warnings)
        std::fprintf(stderr, "uyarı: %s\n", w.toUtf8().constData());
    const bool del = deleteAfter.value_or(loaded.values.scSil);

    yoklama::ConsoleHost host(std::move(loaded.values), mode, del, verbose,
                              std::make_unique<yoklama::platform::ControlHost>(), stdout, stderr);
    try {
        yoklama::runTransfer(host);
        host.finish();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "yoklama-cli: aktarım durdu: %s\n", e.what());
        return 1;
    }

    int ok = 0, failed = 0, skipped = 0;
    const auto& table = host.terminalTable();
    for (int i = 0; i < static_cast<int>(table.size()); ++i) {
        const QString s = host.status(i);
        if (s.isEmpty()) {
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
    return failed == 0 ? 0 : 1;
}
