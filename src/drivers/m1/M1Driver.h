#pragma once

#include <string_view>

namespace yoklama {
class TerminalRun;
class EnrolPanel;

// Sequences of "M1 (SBXPC)" terminals.
namespace m1 {
// The model string of these terminals in the settings file.
inline constexpr std::string_view Model = "M1 (SBXPC)";

void CollectRecords(TerminalRun& host, int index);
// Puts the terminal back into operation and nothing else; true when it took it.
bool EnableTerminal(TerminalRun& host, int index);
void SetClock(TerminalRun& host, int index);
void OpenDoor(TerminalRun& host, int index);
// Reads the template of the person and finger of the panel's fields into its
// memo (6917 lines).
void ReadEnrolData(TerminalRun& host, EnrolPanel& panel, int index);
// Writes the memo's template (354 elements) as person 1, finger 0.
void WriteEnrolData(TerminalRun& host, EnrolPanel& panel, int index);
} // namespace m1

} // namespace yoklama
