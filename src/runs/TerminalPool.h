#pragma once

#include "drivers/ModelRegistry.h"

#include <functional>
#include <memory>

namespace yoklama {
class ResultView;
class TerminalRun;
namespace platform {
class DebugOutput;
}

// What a walk over the table needs to work several terminals at once: each
// running terminal's sequence has a thread of its own and a view made for it
// there, and the walk hands each terminal back, in table order, once it and
// every terminal before it are done.
class TerminalWorkers {
public:
    virtual ~TerminalWorkers() = default;
    // Terminals worked at once, at most; 1 walks the table as it always did.
    virtual int jobs() const = 0;
    // The view the sequence of the terminal at a table index reports to, on
    // that terminal's thread alone. Called on the walk's thread.
    virtual std::unique_ptr<ResultView> viewFor(int index) = 0;
    // The trace the terminal's wrappers write to from its thread; null keeps
    // the run's own.
    virtual std::shared_ptr<platform::DebugOutput> traceFor(int /*index*/) { return nullptr; }
    // The terminal at a table index is done (view is its view, or null for a
    // terminal its model has no sequence for): called on the walk's thread, in
    // table order, for every terminal the walk reached.
    virtual void ended(int index, ResultView* view) = 0;
    // How many terminals are running now; called on the walk's thread when it
    // changes.
    virtual void running(int /*count*/) {}
};

// Walks the table with up to workers.jobs() terminals at once, started in
// table order as earlier ones end, each with a copy of run that reports to its
// own view and writes into the run's shared record files (RecordFiles). Two terminals of the same address and
// port are never worked at once, nor, with linesApart, two of the same siraNo (their record lines would begin
// alike, and the journal tells a terminal's lines in the shared files by their first field). A stop asked for
// starts no new terminal; the running ones stop at their own next safe point. An exception that ends a
// terminal's sequence starts no new terminal either and is raised once the running ones have ended and every
// terminal reached is handed back.
void runTerminalPool(TerminalRun& run, TerminalWorkers& workers,
                     const std::function<Sequence(const std::string& model)>& pick, bool linesApart,
                     const std::function<void(TerminalRun&, int)>& before);

} // namespace yoklama
