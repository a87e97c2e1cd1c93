// libFuzzer target for settings files: any bytes, read through the profile-file
// layer and the settings reader as the window and yoklama-cli read them.
#include "platform/DataProtection.h"
#include "platform/ProfileFile.h"
#include "qtpath/QtPath.h"
#include "settings/SettingsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace {

// Protection without a key file: nothing it is given decrypts.
class NoProtection final : public yoklama::platform::DataProtection {
public:
    std::string protect(const std::string& secret) override { return secret; }
    std::optional<std::string> unprotect(const std::string&) override { return std::nullopt; }
    bool looksProtected(const std::string& text) const override { return text.rfind("P1:", 0) == 0; }
    std::optional<std::string> whyNotOpened(const std::string&) const override { return std::nullopt; }
};

const QString& scratchFile() {
    static const QString path =
        QDir::temp().filePath(QStringLiteral("yoklama-settings-fuzz-%1.ini").arg(::getpid()));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        QFile f(scratchFile());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    yoklama::platform::ProfileFile profile(yoklama::toPath(scratchFile()));
    for (const char* section : {"READERS", "OUTPUT", "INPUT", "READER_1", "reader_2"}) {
        for (const char* key : {"count", "path", "desen", "scSil", "IP", "Port", "sifre", "model"}) {
            (void)profile.readString(section, key, "x");
            (void)profile.readInteger(section, key, 7);
            (void)profile.readBool(section, key, true);
        }
    }
    NoProtection protection;
    try {
        (void)yoklama::readSettingsFile(scratchFile(), QStringLiteral("/yoklama/"), protection);
    } catch (const std::exception&) {
        // A settings error is an answer, not a fault.
    }
    return 0;
}
