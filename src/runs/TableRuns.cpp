#include "runs/TableRuns.h"

#include "collect/ControlFrame.h"
#include "collect/RecordSink.h"
#include "collect/TerminalJournal.h"
#include "drivers/ModelRegistry.h"
#include "host/TerminalRun.h"
#include "platform/Errors.h"
#include "runs/TerminalPool.h"

namespace yoklama {
namespace {

// A terminal that a run which has gone left out of operation is put back into
// operation before another command reaches it, whatever the command, and the
// operator is told. A collection needs none of it: it takes the terminal out
// of operation itself and back at its end.
void enableFirst(TerminalRun& host, int index) {
    const TReader& r = host.terminalTable()[static_cast<std::size_t>(index)];
    const ModelEntry* e = findModel(r.model);
    if (e == nullptr || e->enableTerminal == nullptr)
        return;
    const std::optional<JournalEntry> left = leftDisabledEntry(host, index);
    if (!left)
        return;
    const std::string what =
        "önceki bir çalışmanın " + left->since + " tarihinden beri devre dışı bıraktığı terminal";
    std::string why;
    bool ok = false;
    try {
        ok = e->enableTerminal(host, index);
    } catch (const std::exception& ex) {
        why = std::string(" (") + ex.what() + ")";
    }
    // Done as promised: told beside the command's own lines, not as an error.
    if (ok && markBackInOperation(host, *left))
        host.logNoticeLine(noticeLine(r.IP, r.Port, what + " yeniden etkinleştirildi"));
    else if (ok)
        host.logErrorLine(errorLine(
            r.IP, r.Port, what + " yeniden etkinleştirildi; " + JournalFileName + " bunu kaydedemedi"));
    else
        host.logErrorLine(errorLine(r.IP, r.Port, what + " yeniden etkinleştirilemedi" + why));
}

// Walks the table once, the terminal count taken at the start; a stop asked
// from outside ends the walk between terminals.
template <class Pick>
void walk(TerminalRun& host, Pick pick, bool enableLeftFirst, TerminalWorkers* workers, bool linesApart) {
    if (workers != nullptr && workers->jobs() > 1) {
        runTerminalPool(host, *workers, pick, linesApart,
                        enableLeftFirst ? std::function<void(TerminalRun&, int)>(&enableFirst) : nullptr);
        return;
    }
    const auto n = static_cast<int>(host.terminalTable().size());
    for (int i = 0; i < n && !host.stopRequested(); ++i) {
        host.setCurrentRow(i + 1);
        if (const Sequence s = pick(host.terminalTable()[static_cast<std::size_t>(i)].model)) {
            if (enableLeftFirst)
                enableFirst(host, i);
            s(host, i);
        }
    }
}

// Picks the sequence a model's entry offers for one command (null when none).
auto offered(Sequence ModelEntry::*command) {
    return [command](const std::string& model) -> Sequence {
        const ModelEntry* e = findModel(model);
        return e != nullptr ? e->*command : nullptr;
    };
}

} // namespace

void runTransfer(TerminalRun& host, TerminalWorkers* workers) {
    host.forgetTold();
    bool collects = false;
    for (const TReader& r : host.terminalTable()) {
        const ModelEntry* m = findModel(r.model);
        collects = collects || (m != nullptr && m->collectRecords != nullptr);
    }
    // A record file that is no regular file keeps no line as a file does
    // (/dev/null swallows them all, and the terminal would then be cleared of
    // them): such a run is refused before any terminal is reached, so that
    // every record stays where it is. The files are checked again when they
    // are opened, since the window's texts may change during the run.
    if (collects) {
        if (const std::string why = RecordSink::refusal(host); !why.empty())
            throw IoError(why + "; aktarım başlatılmadı, hiçbir terminale dokunulmadı");
    }
    walk(host, offered(&ModelEntry::collectRecords), false, workers, true);
}

void runSetClock(TerminalRun& host, TerminalWorkers* workers) {
    walk(
        host, [](const std::string& model) { return clockSequenceFor(model); }, true, workers, false);
}

void runOpenDoor(TerminalRun& host, TerminalWorkers* workers) {
    walk(host, offered(&ModelEntry::openDoor), true, workers, false);
}

namespace {

// The terminal of the grid's current row: row 0 (the header) stands for the
// first one. Null when the row is past the table.
const ModelEntry* selected(TerminalRun& host, int currentGridRow, int& index) {
    index = currentGridRow > 0 ? currentGridRow - 1 : 0;
    const auto& table = host.terminalTable();
    if (index >= static_cast<int>(table.size()))
        return nullptr;
    return findModel(table[static_cast<std::size_t>(index)].model);
}

} // namespace

void runDeleteAdministrators(TerminalRun& host, int currentGridRow) {
    int index = 0;
    const ModelEntry* e = selected(host, currentGridRow, index);
    if (e != nullptr && e->deleteAdministrators != nullptr) {
        enableFirst(host, index);
        e->deleteAdministrators(host, index);
    }
}

void runReadEnrolData(TerminalRun& host, EnrolPanel& panel, int currentGridRow) {
    int index = 0;
    const ModelEntry* e = selected(host, currentGridRow, index);
    if (e != nullptr && e->readEnrolData != nullptr) {
        enableFirst(host, index);
        e->readEnrolData(host, panel, index);
    }
}

void runWriteEnrolData(TerminalRun& host, EnrolPanel& panel, int currentGridRow) {
    int index = 0;
    const ModelEntry* e = selected(host, currentGridRow, index);
    if (e != nullptr && e->writeEnrolData != nullptr) {
        enableFirst(host, index);
        e->writeEnrolData(host, panel, index);
    }
}

} // namespace yoklama
