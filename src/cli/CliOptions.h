#pragma once

#include "cli/ConsoleHost.h"

#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace yoklama::cli {

enum class CommandName { Collect, Clock, Door, Convert, Admins, EnrolRead, EnrolWrite, CheckControls };

// The most terminals --jobs lets a run work at once.
inline constexpr int MaxJobs = 256;

// The command's name as the command line and the run history write it
// ("enrol read").
const char* commandText(CommandName command);
// Whether the command works on the one terminal --terminal names.
bool takesOneTerminal(CommandName command);

// What the command line asks for.
struct CliOptions {
    CommandName command = CommandName::Collect;
    std::optional<QString> settingsFile; // as given; none: the window's file beside the executable
    ConsoleHost::ReadMode mode = ConsoleHost::ReadMode::New;
    std::optional<bool> deleteAfter; // empty: the settings file's scSil
    ConsoleHost::Output output = ConsoleHost::Output::Normal;
    std::optional<int> terminal;         // siraNo of the one terminal of admins and enrol
    std::optional<QString> templateFile; // enrol: none is standard output or input
    std::optional<QString> person;       // enrol read of an M1 terminal: edPersonel
    std::optional<QString> finger;       // and edParmakNo, as given
    std::optional<QString> logFile;      // the run history to append one line to
    std::optional<QString> model;        // check-controls: the one model string to check
    int jobs = 1;                        // collect, clock, door: terminals worked at once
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
