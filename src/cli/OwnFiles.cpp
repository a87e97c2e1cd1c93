#include "cli/OwnFiles.h"

#include "collect/FingerKeeperFrame.h"
#include "qtpath/QtPath.h"

#include <filesystem>
#include <system_error>

namespace yoklama::cli {
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec))
        return true;
    const auto ca = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ec), ec);
    if (ec)
        return false;
    const auto cb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, ec), ec);
    return !ec && ca == cb;
}

std::string ownFileRole(const QString& file, const SettingsValues& v, const QString& settingsFile) {
    const std::pair<QString, const char*> own[] = {
        {v.path + v.pathFile, "veri dosyası"},
        {v.backup + v.backupFile, "yedek dosyası"},
        {v.path + QString::fromLatin1(RejectedFileName), "reddedilen kayıtlar dosyası"},
        {settingsFile, "ayar dosyası"},
        {settingsFile + QStringLiteral(".lock"), "kilit dosyası"},
    };
    const std::filesystem::path target = toPath(file);
    for (const auto& [name, role] : own)
        if (!name.isEmpty() && sameFile(target, toPath(name)))
            return role;
    return {};
}

} // namespace yoklama::cli
