#pragma once

#include <string_view>

namespace yoklama {
class CommandHost;

// Sequences of "Nideka X 659 U" terminals.
namespace nideka {
// The model string of these terminals in the settings file.
inline constexpr std::string_view Model = "Nideka X 659 U";

void CollectRecords(CommandHost& host, int index);
// Puts the terminal back into operation and nothing else; true when it took it.
bool EnableTerminal(CommandHost& host, int index);
void SetClock(CommandHost& host, int index);
} // namespace nideka

} // namespace yoklama
