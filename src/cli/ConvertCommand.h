#pragma once

#include "cli/Command.h"

namespace yoklama::cli {

// convert: the window's conversion ("Dönüştür") of the settings file's INPUT
// files into the OUTPUT files. 1 when no spreadsheet application converted the
// sheet, 3 when an error stopped it (the lines written so far stay).
class ConvertCommand final : public Command {
public:
    static const CommandSpec& spec();
    int run(ConsoleHost& host, const CommandContext& context) override;
};

} // namespace yoklama::cli
