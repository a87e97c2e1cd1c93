#include "cli/Command.h"

#include "cli/AdminsCommand.h"
#include "cli/CheckControlsCommand.h"
#include "cli/ConvertCommand.h"
#include "cli/EnrolCommand.h"
#include "cli/Summary.h"
#include "cli/TerminalCommand.h"

#include <cstdlib>

namespace yoklama::cli {

void Command::report(const CommandContext& context, QJsonObject document) {
    m_report = std::move(document);
    if (context.output == ConsoleHost::Output::Json)
        printJson(context.out, m_report);
}

const std::vector<const CommandSpec*>& commandTable() {
    static const std::vector<const CommandSpec*> table{
        &CollectCommand::spec(),
        &ClockCommand::spec(),
        &DoorCommand::spec(),
        &ConvertCommand::spec(),
        &AdminsCommand::spec(),
        &EnrolCommand::spec(EnrolCommand::Action::Read),
        &EnrolCommand::spec(EnrolCommand::Action::Write),
        &checkControlsSpec(),
    };
    return table;
}

const CommandSpec& commandSpec(CommandName name) {
    for (const CommandSpec* spec : commandTable())
        if (spec->command == name)
            return *spec;
    // Every enumerator has its entry; the command table test holds it.
    std::abort();
}

std::unique_ptr<Command> makeCommand(CommandName name) {
    const CommandSpec& spec = commandSpec(name);
    return spec.make != nullptr ? spec.make() : nullptr;
}

} // namespace yoklama::cli
