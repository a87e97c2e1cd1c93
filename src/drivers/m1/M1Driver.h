#pragma once

namespace yoklama {
class CommandHost;

// Sequences of "M1 (SBXPC)" terminals.
namespace m1 {
void CollectRecords(CommandHost& host, int index);
void SetClock(CommandHost& host, int index);
void OpenDoor(CommandHost& host, int index);
} // namespace m1

} // namespace yoklama
