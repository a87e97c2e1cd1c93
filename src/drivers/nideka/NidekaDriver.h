#pragma once

namespace yoklama {
class CommandHost;

// Sequences of "Nideka X 659 U" terminals.
namespace nideka {
void CollectRecords(CommandHost& host, int index);
void SetClock(CommandHost& host, int index);
} // namespace nideka

} // namespace yoklama
