#pragma once

#include "cli/ConsoleHost.h"

#include <QString>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace yoklama::platform {
class ControlHost;
}

namespace yoklama::cli {

struct CommandSpec;

// check-controls in the command table.
const CommandSpec& checkControlsSpec();

// check-controls: whether this computer's makers' controls and library are
// there and declare every operation the way the program calls it, without
// contacting a terminal. One line a model and one a difference on out (or
// one JSON document; with Quiet only the models that are not as the program
// calls them, on err); 0 when nothing is missing or different, 1 otherwise,
// 2 for a model this program does not know.
int runCheckControls(platform::ControlHost& host, const std::filesystem::path& libraryFolder,
                     const std::optional<QString>& model, ConsoleHost::Output output, std::FILE* out,
                     std::FILE* err);

} // namespace yoklama::cli
