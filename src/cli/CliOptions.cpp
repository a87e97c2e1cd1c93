#include "cli/CliOptions.h"

#include "cli/CliHelp.h"
#include "cli/Command.h"
#include "cli/ExitCodes.h"
#include "cli/OptionTable.h"

#include <QCommandLineParser>
#include <algorithm>
#include <string>
#include <vector>

namespace yoklama::cli {
namespace {

// "a", "a ve b", "a, b ve c", as the messages list things.
std::string listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " ve " : ", ") + items[i];
    return text;
}

std::string withCommand(std::string text, const std::string& command) {
    if (const std::size_t at = text.find("{}"); at != std::string::npos)
        text.replace(at, 2, command);
    return text;
}

// The command the first words name, or why there is none; the words it took
// are taken off.
struct CommandLookup {
    const CommandSpec* spec = nullptr;
    std::string error;
};

CommandLookup findCommand(QStringList& words) {
    if (words.isEmpty())
        return {nullptr, "bir komut gerekli"};
    const std::string word = words.takeFirst().toStdString();
    // A command of two words (the enrolment panel's two buttons): which one is the second word.
    std::vector<const CommandSpec*> second;
    for (const CommandSpec* spec : commandTable()) {
        if (spec->name == word ||
            std::find(spec->aliases.begin(), spec->aliases.end(), word) != spec->aliases.end())
            return {spec, {}};
        if (spec->name.starts_with(word + " "))
            second.push_back(spec);
    }
    if (second.empty())
        return {nullptr, "bilinmeyen komut: " + word};
    std::vector<std::string> actions;
    for (const CommandSpec* spec : second)
        actions.push_back(spec->name.substr(word.size() + 1));
    std::string choice;
    for (const std::string& a : actions)
        choice += (choice.empty() ? "" : " ya da ") + a;
    const std::string action = words.isEmpty() ? std::string() : words.takeFirst().toStdString();
    if (action.empty())
        return {nullptr, word + " için " + choice + " gerekli"};
    for (std::size_t i = 0; i < actions.size(); ++i)
        if (actions[i] == action)
            return {second[i], {}};
    return {nullptr, word + " için bilinmeyen işlem: " + action + " (" + choice + ")"};
}

// The parser over every option of the table, so that the toolkit tells an
// option no command has from one this command does not take.
class GivenOptions {
public:
    GivenOptions() {
        for (const OptionSpec& option : optionTable()) {
            QStringList names{QString::fromLatin1(option.name)};
            if (option.shortName != 0)
                names.prepend(QString(QChar::fromLatin1(option.shortName)));
            m_options.emplace_back(names, QString(), option.valueName != nullptr ? option.valueName : "");
        }
        for (const QCommandLineOption& option : m_options)
            m_parser.addOption(option);
    }
    bool parse(const QStringList& arguments) { return m_parser.parse(arguments); }
    std::string errorText() const { return m_parser.errorText().toStdString(); }
    QStringList words() const { return m_parser.positionalArguments(); }
    bool isSet(Option id) const { return m_parser.isSet(m_options[static_cast<std::size_t>(id)]); }
    QStringList values(Option id) const { return m_parser.values(m_options[static_cast<std::size_t>(id)]); }

private:
    QCommandLineParser m_parser;
    std::vector<QCommandLineOption> m_options;
};

// The rules over what the command line gives a command.
enum class Rule {
    Refused,       // an option the command does not take
    ExtraWord,     // a word after the command's own
    Contradiction, // two options of an exclusive group
    GivenOnce,     // an option with a value given more than once
    Required,      // an option the command cannot do without, missing
    Value,         // a value the option cannot take (and the value taken)
    CommandsOwn    // the command's own rule over what it was given
};
struct RuleStep {
    Rule rule;
    OptionSet options{}; // the options the step looks at
};

// Only the first broken rule is told, in the order yoklama-cli has always
// told them: a line with two faults gets the message it always got. An option
// the whole command refuses is told before an extra word.
constexpr RuleStep RuleOrder[] = {
    {Rule::Refused, {Option::New, Option::All, Option::Delete, Option::NoDelete}},
    {Rule::ExtraWord},
    {Rule::Contradiction},
    {Rule::Refused, {Option::Settings, Option::Log, Option::Model}},
    {Rule::GivenOnce, OptionSet::every()},
    {Rule::Required, {Option::Terminal}},
    {Rule::Refused, {Option::Terminal}},
    {Rule::Value, {Option::Terminal}},
    {Rule::Refused, {Option::File}},
    {Rule::Value, {Option::File}},
    {Rule::Refused, {Option::Person}},
    {Rule::Value, {Option::Person}},
    {Rule::Refused, {Option::Finger}},
    {Rule::Value, {Option::Finger}},
    // The output, which the command's own rule reads.
    {Rule::Value, {Option::Verbose, Option::Quiet, Option::Json}},
    {Rule::CommandsOwn},
    {Rule::Refused, {Option::Jobs}},
    {Rule::Value, {Option::Jobs}},
    // Whatever no step above looked at.
    {Rule::Refused, OptionSet::every()},
    {Rule::Value, OptionSet::every()},
};

std::string refusal(const OptionSpec& option, const CommandSpec& command) {
    return withCommand(option.refusal != nullptr ? option.refusal : longName(option) + " {} ile kullanılmaz",
                       command.name);
}

std::string contradiction(const GivenOptions& given) {
    for (const std::span<const Option> group : exclusiveGroups()) {
        std::vector<std::string> names;
        int set = 0;
        for (const Option id : group) {
            names.push_back(longName(optionSpec(id)));
            set += int(given.isSet(id));
        }
        if (set > 1)
            return listed(names) + " birlikte kullanılamaz";
    }
    return {};
}

// One rule over one option; applied collects the options whose value is taken.
std::string checkOption(Rule rule, const OptionSpec& option, const GivenOptions& given,
                        const CommandSpec& command, CliOptions& o, OptionSet& applied) {
    const bool set = given.isSet(option.id);
    switch (rule) {
    case Rule::Refused:
        // The help and the version went before any command.
        return set && !command.options.contains(option.id) && option.id != Option::Help &&
                       option.id != Option::Version
                   ? refusal(option, command)
                   : std::string();
    case Rule::GivenOnce:
        return option.valueName != nullptr && given.values(option.id).size() > 1
                   ? longName(option) + " bir kez verilir"
                   : std::string();
    case Rule::Required:
        return command.required.contains(option.id) && !set ? command.name + " için " + option.whenMissing
                                                            : std::string();
    case Rule::Value:
        if (!set || option.apply == nullptr || applied.contains(option.id))
            return {};
        applied = applied | OptionSet{option.id};
        return option.apply(longName(option), given.values(option.id).value(0), o);
    case Rule::ExtraWord:
    case Rule::Contradiction:
    case Rule::CommandsOwn:
        break;
    }
    return {};
}

// The options of the command line read into o, or the first rule they break.
std::string readOptions(const GivenOptions& given, const CommandSpec& command, const QStringList& words,
                        CliOptions& o) {
    OptionSet applied;
    for (const RuleStep& step : RuleOrder) {
        std::string why;
        if (step.rule == Rule::ExtraWord && !words.isEmpty())
            why = "fazla bağımsız değişken: " + words[0].toStdString();
        else if (step.rule == Rule::Contradiction)
            why = contradiction(given);
        else if (step.rule == Rule::CommandsOwn && command.check != nullptr)
            why = command.check(o);
        for (const OptionSpec& option : optionTable())
            if (why.empty() && step.options.contains(option.id))
                why = checkOption(step.rule, option, given, command, o, applied);
        if (!why.empty())
            return why;
    }
    return {};
}

} // namespace

const char* commandText(CommandName command) {
    return commandSpec(command).name.c_str();
}

bool takesOneTerminal(CommandName command) {
    return commandSpec(command).required.contains(Option::Terminal);
}

ParsedCommandLine parseCommandLine(const QStringList& arguments, std::FILE* out, std::FILE* err) {
    const auto leave = [](int code) { return ParsedCommandLine{std::nullopt, code}; };
    GivenOptions given;
    if (!given.parse(arguments))
        return leave(usageError(err, given.errorText()));
    // The help and the version win over everything else on the line.
    if (given.isSet(Option::Help)) {
        std::fputs(helpText().c_str(), out);
        return leave(ExitOk);
    }
    if (given.isSet(Option::Version)) {
        std::fprintf(out, "yoklama-cli %s\n", YOKLAMA_VERSION);
        return leave(ExitOk);
    }
    QStringList words = given.words();
    const CommandLookup found = findCommand(words);
    if (found.spec == nullptr)
        return leave(usageError(err, found.error));
    CliOptions o;
    o.command = found.spec->command;
    if (const std::string why = readOptions(given, *found.spec, words, o); !why.empty())
        return leave(usageError(err, why));
    return {o, ExitOk};
}

} // namespace yoklama::cli
