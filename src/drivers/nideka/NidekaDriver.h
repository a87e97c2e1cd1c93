#pragma once

#include <string_view>

namespace yoklama {
class TerminalRun;

// Sequences of "Nideka X 659 U" terminals.
namespace nideka {
// The model string of these terminals in the settings file.
inline constexpr std::string_view Model = "Nideka X 659 U";

void CollectRecords(TerminalRun& host, int index);
// Puts the terminal back into operation and nothing else; true when it took it.
bool EnableTerminal(TerminalRun& host, int index);
void SetClock(TerminalRun& host, int index);
} // namespace nideka

} // namespace yoklama
