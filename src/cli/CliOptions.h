#pragma once

#include "cli/ConsoleHost.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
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

// The options of the command line, in the order the help lists them.
enum class Option {
    Settings,
    New,
    All,
    Delete,
    NoDelete,
    Terminal,
    File,
    Person,
    Finger,
    Model,
    Jobs,
    Log,
    Verbose,
    Quiet,
    Json,
    Version,
    Help
};

// Options a command takes (or requires), as its entry declares them.
class OptionSet {
    static_assert(static_cast<unsigned>(Option::Help) < 32, "one bit an option");

public:
    constexpr OptionSet() = default;
    constexpr OptionSet(std::initializer_list<Option> options) {
        for (const Option o : options)
            m_bits |= bit(o);
    }
    static constexpr OptionSet every() {
        OptionSet all;
        all.m_bits = ~std::uint32_t{0};
        return all;
    }
    constexpr bool contains(Option o) const { return (m_bits & bit(o)) != 0; }
    constexpr OptionSet operator|(OptionSet other) const {
        OptionSet both;
        both.m_bits = m_bits | other.m_bits;
        return both;
    }

private:
    static constexpr std::uint32_t bit(Option o) { return std::uint32_t{1} << static_cast<unsigned>(o); }
    std::uint32_t m_bits = 0;
};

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
// one command of the command table, options that do not contradict each other,
// none that the command does not take. The help and the version go to out,
// errors to err.
ParsedCommandLine parseCommandLine(const QStringList& arguments, std::FILE* out, std::FILE* err);

} // namespace yoklama::cli
