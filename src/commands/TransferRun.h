#pragma once

namespace yoklama {
class CommandHost;

// The transfer run: every terminal of the table, in order, through its model's
// collection; terminals without one keep their status. A data or backup path
// that names an existing file that is no regular file (a device, a FIFO, a
// folder) raises IoError naming it before any terminal is reached.
void runTransfer(CommandHost& host);

} // namespace yoklama
