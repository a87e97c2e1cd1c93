#pragma once

#include "cli/CliOptions.h"
#include "cli/ConsoleHost.h"
#include "convert/Conversion.h"

#include <QJsonObject>
#include <QString>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    int terminal = -1;                     // admins and enrol: the table index of their terminal
    std::optional<QString> templateFile;   // enrol: none is standard output or input
    std::optional<QString> person, finger; // enrol read: the panel's two fields
    std::FILE* in = stdin;                 // enrol write without a file
    int jobs = 1;                          // collect, clock, door: terminals worked at once
};

// One command of yoklama-cli.
class Command {
public:
    virtual ~Command() = default;
    // Runs over the host, reports the result (its summary, or its JSON document)
    // and returns the exit code.
    virtual int run(ConsoleHost& host, const CommandContext& context) = 0;
    // The result of the last run as its JSON document (what --json prints), for
    // the run history; empty before a run.
    const QJsonObject& report() const { return m_report; }

protected:
    // Keeps the document as the run's report, and prints it with --json.
    void report(const CommandContext& context, QJsonObject document);

private:
    QJsonObject m_report;
};

// What a command declares of itself: how the command line names it, what
// its paragraph of the help says, which options it takes. The parser reads
// nothing else about a command.
struct CommandSpec {
    CommandName command = CommandName::Collect;
    std::string name{};                 // the words that name it: "collect", "enrol read"
    std::vector<std::string> aliases{}; // other names of the same command: "set-clock"
    std::string usage{};                // what follows the name on its usage line
    // Its paragraph of the help, after "name (ya da alias): ", each line ended.
    std::string help{};
    OptionSet options{};  // those it takes; any other one given is refused
    OptionSet required{}; // those it cannot do without
    // A rule of its own over the options read; an error text refuses them.
    std::string (*check)(const CliOptions& options) = nullptr;
    // None: it runs without the settings and their host (check-controls).
    std::unique_ptr<Command> (*make)() = nullptr;
};

// Every command, in the order of the help.
const std::vector<const CommandSpec*>& commandTable();
// The entry of the command.
const CommandSpec& commandSpec(CommandName name);

std::unique_ptr<Command> makeCommand(CommandName name);

} // namespace cli
} // namespace yoklama
