#pragma once

#include <string_view>

namespace yoklama {
class TerminalRun;

// Sequences of "M2 (SB100DSP)" terminals.
namespace m2 {
// The model string of these terminals in the settings file.
inline constexpr std::string_view Model = "M2 (SB100DSP)";

void CollectRecords(TerminalRun& host, int index);
// Puts the terminal back into operation and nothing else; true when it took it.
bool EnableTerminal(TerminalRun& host, int index);
void OpenDoor(TerminalRun& host, int index);
} // namespace m2

} // namespace yoklama
