#pragma once

#include "cli/Command.h"

namespace yoklama::cli {

// admins: the administrators of the one terminal --terminal names deleted
// ("Yöneticileri Sil" on its row), without a question. 0 done, 1 the terminal
// failed, 3 an error stopped it, 4 a stop signal came before it started.
class AdminsCommand final : public Command {
public:
    static const CommandSpec& spec();
    int run(ConsoleHost& host, const CommandContext& context) override;
};

} // namespace yoklama::cli
