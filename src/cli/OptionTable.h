#pragma once

#include "cli/CliOptions.h"

#include <QString>
#include <span>
#include <string>

namespace yoklama::cli {

// Stores the value given (empty for a flag) in the options; an error text
// refuses it. name is how the messages write the option ("--file").
using ApplyOption = std::string (*)(const std::string& name, const QString& value, CliOptions& o);

// One option of the command line, as the help lists it and the parser reads it.
struct OptionSpec {
    Option id = Option::Help;
    const char* name = nullptr;      // "quiet"
    char shortName = 0;              // 'q': the help writes "-q, --quiet"
    const char* valueName = nullptr; // a flag has none
    const char* help = nullptr;      // its text in the help; after a line break it goes on under the first
    // Said to a command that does not take it, "{}" standing for the command;
    // none: "--name {} ile kullanılmaz".
    const char* refusal = nullptr;
    const char* whenMissing = nullptr; // said after "<command> için " to a command that requires it
    ApplyOption apply = nullptr;       // none: the parser acts on it itself (the help, the version)
};

// Every option, in the order of the help and of Option.
std::span<const OptionSpec> optionTable();
const OptionSpec& optionSpec(Option id);
// "--quiet", as the messages name an option.
std::string longName(const OptionSpec& option);

// Options that say opposite things: at most one of each group is given.
std::span<const std::span<const Option>> exclusiveGroups();

} // namespace yoklama::cli
