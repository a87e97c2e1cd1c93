#pragma once

#include "cli/CliOptions.h"
#include "cli/ConsoleHost.h"
#include "convert/Conversion.h"

#include <QString>
#include <cstdio>
#include <functional>
#include <memory>

namespace yoklama {
namespace platform {
class AutomationFactory;
}

namespace cli {

// What a command gets besides its host.
struct CommandContext {
    QString settingsFile;
    ConsoleHost::Output output = ConsoleHost::Output::Normal;
    ConversionInputs inputs; // the settings file's INPUT files
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    // Where the conversion's spreadsheet application comes from, when it runs.
    std::function<std::unique_ptr<platform::AutomationFactory>()> automation;
};

// One command of yoklama-cli.
class Command {
public:
    virtual ~Command() = default;
    // Runs over the host, reports the result (its summary, or its JSON document)
    // and returns the exit code.
    virtual int run(ConsoleHost& host, const CommandContext& context) = 0;
};

std::unique_ptr<Command> makeCommand(CommandName name);

} // namespace cli
} // namespace yoklama
