#pragma once

#include "drivers/ModelRegistry.h"

#include <functional>
#include <memory>

namespace yoklama {
class CommandHost;
class RecordFiles;

// What a walk over the table needs to work several terminals at once: each
// running terminal's sequence has a thread of its own and a host made for it
// there, and the walk hands each terminal back, in table order, once it and
// every terminal before it are done.
class TerminalWorkers {
public:
    virtual ~TerminalWorkers() = default;
    // Terminals worked at once, at most; 1 walks the table as it always did.
    virtual int jobs() const = 0;
    // The host the sequence of the terminal at a table index runs against, on
    // that terminal's thread alone; files are the run's shared record files.
    // Called on the walk's thread.
    virtual std::unique_ptr<CommandHost> hostFor(int index, RecordFiles& files) = 0;
    // The terminal at a table index is done (terminal is its host, or null for
    // a terminal its model has no sequence for): called on the walk's thread,
    // in table order, for every terminal the walk reached.
    virtual void ended(int index, CommandHost* terminal) = 0;
    // How many terminals are running now; called on the walk's thread when it
    // changes.
    virtual void running(int /*count*/) {}
};

// Walks the table with up to workers.jobs() terminals at once, started in
// table order as earlier ones end. Two terminals of the same address and port
// are never worked at once, nor, with linesApart, two of the same siraNo (their
// record lines would begin alike, and the journal tells a terminal's lines in
// the shared files by their first field). A stop asked for starts no new
// terminal; the running ones stop at their own next safe point. An exception
// that ends a terminal's sequence starts no new terminal either and is raised
// once the running ones have ended and every terminal reached is handed back.
void runTerminalPool(CommandHost& host, TerminalWorkers& workers,
                     const std::function<Sequence(const std::string& model)>& pick, bool linesApart,
                     const std::function<void(CommandHost&, int)>& before);

} // namespace yoklama
