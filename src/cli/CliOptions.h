#pragma once

#include "cli/ConsoleHost.h"

#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace yoklama::cli {

enum class CommandName { Collect, Clock, Door, Convert };

// What the command line asks for.
struct CliOptions {
    CommandName command = CommandName::Collect;
    std::optional<QString> settingsFile; // as given; none: the window's file beside the executable
    ConsoleHost::ReadMode mode = ConsoleHost::ReadMode::New;
    std::optional<bool> deleteAfter; // empty: the settings file's scSil
    ConsoleHost::Output output = ConsoleHost::Output::Normal;
};

// The options to run with, or the exit code to leave with at once (the help,
// the version, or a usage error already printed).
struct ParsedCommandLine {
    std::optional<CliOptions> options;
    int exitCode = 0;
};

// Reads the arguments (the program name first) and applies the option rules:
// one command, options that do not contradict each other, none that the command
// does not take. The help and the version go to out, errors to err.
ParsedCommandLine parseCommandLine(const QStringList& arguments, std::FILE* out, std::FILE* err);

} // namespace yoklama::cli
