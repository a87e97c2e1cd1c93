#pragma once

#include "cli/CliOptions.h"
#include "settings/SettingsFile.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace yoklama {
namespace platform {
class DataProtection;
}

namespace cli {

// The settings a command runs with, or the exit code to leave with (its message
// already printed).
struct CliSettings {
    std::optional<LoadedSettings> loaded;
    int exitCode = 0;
};

// Reads the settings file and applies the rules of the command: a damaged file
// is refused whole, a collection needs a terminal of a model this build
// collects, every command but the conversion a listed terminal. Warnings and
// errors go to err. protection gives the key of the stored passwords.
CliSettings loadCliSettings(const QString& settingsFile, const QString& exeDir, CommandName command,
                            const std::function<std::unique_ptr<platform::DataProtection>()>& protection,
                            std::FILE* err);

} // namespace cli
} // namespace yoklama
