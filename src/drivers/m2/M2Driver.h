#pragma once

namespace yoklama {
class CommandHost;

// Sequences of "M2 (SB100DSP)" terminals.
namespace m2 {
void CollectRecords(CommandHost& host, int index);
void OpenDoor(CommandHost& host, int index);
} // namespace m2

} // namespace yoklama
