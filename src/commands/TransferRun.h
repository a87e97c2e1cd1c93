#pragma once

namespace yoklama {
class CommandHost;

// The transfer run: every terminal of the table, in order, through its model's
// collection; terminals without one keep their status.
void runTransfer(CommandHost& host);

} // namespace yoklama
