#pragma once

#include "settings/SettingsFile.h"

#include <QString>
#include <filesystem>
#include <string>

namespace yoklama::cli {

// What a file the command line names for output (the run history, a template)
// is of the system's own files, by any name (a link, another path, a file not
// there yet): "veri dosyası", "yedek dosyası", "reddedilen kayıtlar dosyası",
// "ayar dosyası" or "kilit dosyası"; empty when none. Writing there would put
// foreign lines among the records, or replace them.
std::string ownFileRole(const QString& file, const SettingsValues& settings, const QString& settingsFile);

// The same file: the same one on disk, or, for a file not there yet, the same
// name once made absolute and its links resolved.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace yoklama::cli
