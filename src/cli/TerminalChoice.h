#pragma once

#include "cli/CliOptions.h"
#include "settings/SettingsFile.h"

#include <cstdio>

namespace yoklama::cli {

// The terminal a command of one terminal works on, or the exit code to leave
// with (its message already printed).
struct TerminalChoice {
    int index = -1; // in the table
    int exitCode = 0;
};

// Finds the listed terminal whose sequence number --terminal gives and checks
// that its model has the command (and, for an M1 read, that the person and
// finger are given): anything else is a usage error, told before any terminal
// is reached. A Quorvex read given a person or finger is told that it reads
// person 1, finger 0 all the same.
TerminalChoice chooseTerminal(const LoadedSettings& loaded, const CliOptions& options, std::FILE* err);

} // namespace yoklama::cli
