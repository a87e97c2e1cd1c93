#pragma once

#include <cstdint>
#include <string_view>

namespace yoklama {
class TerminalRun;

// Sequences of "Finger Keeper 01" terminals.
namespace fingerkeeper {
// The model string of these terminals in the settings file.
inline constexpr std::string_view Model = "Finger Keeper 01";

// The arguments of every connection the system opens to such a terminal,
// beside the terminal's own: the answer timeout in milliseconds, the fifth
// argument, and the fixed seventh one.
inline constexpr std::int32_t ConnectArg4 = 5000;
inline constexpr std::int32_t ConnectArg5 = 0;
inline constexpr std::int32_t ConnectArg7 = 1261;

void CollectRecords(TerminalRun& host, int index);
// Puts the terminal back into operation and nothing else; true when it took it.
bool EnableTerminal(TerminalRun& host, int index);
// Sets the terminal's clock to the computer's; status " Saat & Tarih Ayarlandı."
// or " Bağlantı YOK.".
void SetClock(TerminalRun& host, int index);

} // namespace fingerkeeper
} // namespace yoklama
