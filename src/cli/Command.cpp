#include "cli/Command.h"

#include "cli/ConvertCommand.h"
#include "cli/TerminalCommand.h"

namespace yoklama::cli {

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
    }
    return nullptr;
}

} // namespace yoklama::cli
