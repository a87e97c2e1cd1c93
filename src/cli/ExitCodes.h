#pragma once

#include <QString>
#include <cstdio>
#include <string>

namespace yoklama::cli {

// yoklama-cli's exit codes, as its help text lists them.
enum ExitCode {
    ExitOk = 0,
    ExitTerminalFailed = 1,
    ExitUsage = 2,
    ExitRunStopped = 3,
    ExitSignal = 4,
    ExitLocked = 5,
    ExitLogFailed = 6 // all else went well; the --log line could not be appended
};

// Prints a usage error with the pointer to the help; returns ExitUsage.
int usageError(std::FILE* err, const std::string& message);
// Prints an error of the settings file, named as the system writes it; returns
// ExitUsage.
int settingsError(std::FILE* err, const QString& file, const std::string& message);
// The name of a stop signal as the messages say it.
const char* signalName(int signal);

} // namespace yoklama::cli
