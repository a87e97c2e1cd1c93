#include "cli/Command.h"

#include "cli/AdminsCommand.h"
#include "cli/ConvertCommand.h"
#include "cli/EnrolCommand.h"
#include "cli/Summary.h"
#include "cli/TerminalCommand.h"

namespace yoklama::cli {

void Command::report(const CommandContext& context, QJsonObject document) {
    m_report = std::move(document);
    if (context.output == ConsoleHost::Output::Json)
        printJson(context.out, m_report);
}

std::unique_ptr<Command> makeCommand(CommandName name) {
    switch (name) {
    case CommandName::Collect:
        return std::make_unique<CollectCommand>();
    case CommandName::Clock:
        return std::make_unique<ClockCommand>();
    case CommandName::Door:
        return std::make_unique<DoorCommand>();
    case CommandName::Convert:
        return std::make_unique<ConvertCommand>();
    case CommandName::Admins:
        return std::make_unique<AdminsCommand>();
    case CommandName::EnrolRead:
        return std::make_unique<EnrolCommand>(EnrolCommand::Action::Read);
    case CommandName::EnrolWrite:
        return std::make_unique<EnrolCommand>(EnrolCommand::Action::Write);
    case CommandName::CheckControls:
        break; // reads no settings: runCheckControls
    }
    return nullptr;
}

} // namespace yoklama::cli
