#pragma once

#include <string_view>

namespace yoklama {
class CommandHost;

// Sequences of "M2 (SB100DSP)" terminals.
namespace m2 {
// The model string of these terminals in the settings file.
inline constexpr std::string_view Model = "M2 (SB100DSP)";

void CollectRecords(CommandHost& host, int index);
// Puts the terminal back into operation and nothing else; true when it took it.
bool EnableTerminal(CommandHost& host, int index);
void OpenDoor(CommandHost& host, int index);
} // namespace m2

} // namespace yoklama
