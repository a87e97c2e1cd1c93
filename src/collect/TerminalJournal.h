#pragma once

#include "collect/ReadJournal.h"
#include "collect/RecordSink.h"
#include "settings/TReader.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yoklama {
class TerminalRun;

// One terminal's entry in the journal of unfinished reads, kept by its
// collection frame through the stages of its read, and the match of the
// records the terminal hands out against the lines an earlier read of it
// wrote into the same files and did not finish. A journal that cannot be read
// leaves nothing out, and the operator is told once. A journal that cannot
// take the entry before the terminal is taken out of operation, or the place
// where this read's lines begin, ends the terminal before any line is
// written: lines the journal does not know of would be written again by the
// next run.
class TerminalJournal {
public:
    TerminalJournal(TerminalRun& host, int index);
    ~TerminalJournal();
    TerminalJournal(const TerminalJournal&) = delete;
    TerminalJournal& operator=(const TerminalJournal&) = delete;

    // Before the connection steps take the terminal out of operation. Raises
    // IoError, with the reason the terminal fails for, when the journal
    // cannot take the entry or a record file that is there cannot be read
    // back: the terminal is then neither disabled nor read.
    void outOfOperation();
    // Once the record files are open and mended: the lines of this read begin
    // at their ends, and an earlier unfinished read of the terminal into the
    // same files is what its first records are matched against. Raises
    // IoError as outOfOperation does when the journal cannot take where they
    // begin or the files cannot be read back: no line may be written then.
    void writingFrom(RecordSink& sink);

    enum class Stream { Records, Rejected };
    // Whether the line is, byte for byte, the next line the earlier read
    // wrote (into both record files, or into the rejected-records file): then
    // it is there already and is not written again. The first line that is
    // not ends the match for good.
    bool alreadyWritten(std::string_view line, Stream stream = Stream::Records);
    // The rejected-records file was opened for this terminal's first line
    // there; size is its length then. Raises IoError when it cannot be read
    // back: no line may go there then.
    void rejectedFrom(const QString& path, std::int64_t size);
    // The read began and handed out no record, with no record file opened.
    void nothingCame();
    // The read is over and the record files are still open: where they end.
    void linesEnded(RecordSink& sink, std::int64_t rejectedEnd);
    // Every record read and the files closed (synced when the terminal is to be
    // cleared).
    void readComplete();
    void cleared();
    // The terminal's collection is over; enabled is whether it is back in
    // operation. The entry goes, unless the read was cut short with lines
    // written (the next read is matched against them) or the terminal may
    // still be disabled (the next run tells so).
    void backInOperation(bool enabled);

    // Why the terminal is not to be cleared although its read succeeded: the
    // records a cut-short read took and did not write are still on it, and
    // only a read of all records gives them; empty otherwise.
    std::string clearRefusal() const;

    // Whether a run that has gone left this terminal out of operation: a run
    // that does not reach it has not put it back.
    bool disabledByAnEarlierRun() const { return m_disabledBefore; }

    // The count of records that were not written again.
    std::int64_t skipped() const { return m_skipped; }
    // What the operator is to be told, once: the notes since the last call.
    std::string takeNotes();

private:
    struct Match;

    std::filesystem::path journalPath() const;
    JournalEntry key() const;
    // Applies change to this terminal's entry (creating it) under the lock;
    // a failure is told once and ends the journal's use for this terminal.
    void update(const std::function<void(JournalContent&)>& change);
    // The reason a terminal fails for when the journal could not take what
    // must be there before its lines are written.
    std::string unwritableText(const std::exception& e, bool disabled) const;
    // Records where this read's lines begin; raises IoError.
    void writeBeginning(const JournalEntry& entry, const JournalPiece& dataEnd,
                        const JournalPiece& backupEnd);
    void saveStage(JournalStage stage);
    // Raises IoError when a record file that is there cannot be read back.
    void refuseUnreadableFiles() const;
    void earlierPiecesAt(const RecordSink::Place& at, const ReadAt& readData, const ReadAt& readBackup,
                         std::vector<JournalPiece>& oldData, std::vector<JournalPiece>& oldBackup,
                         std::vector<JournalPiece>& oldRejected);
    // The entry's pieces from the match, in the order the terminal hands their
    // lines out; withOwn false leaves this read's own out.
    void layOut(bool withOwn);
    // Before a line is written after earlier lines were met or left: the
    // entry's order of pieces, saved.
    void settle(Stream stream);
    // The terminal did not hand the earlier read's lines out again: they stay,
    // with this read's own, for a read of all records.
    void moved();
    void note(const std::string& text);
    void noteOnce(const std::string& key, const std::string& text);
    std::string fileText() const;

    TerminalRun& m_host;
    const TReader m_r;
    JournalEntry m_entry;
    bool m_usable = true;
    bool m_missing = false;                // no journal when the collection began
    bool m_damaged = false;                // a journal this program cannot read
    bool m_disabledBefore = false;         // a run that has gone left the terminal out of operation
    std::optional<JournalEntry> m_earlier; // an unfinished read of this terminal into these files
    std::unique_ptr<Match> m_match;
    std::int64_t m_skipped = 0;
    std::int64_t m_earlierLines = 0;                          // lines the earlier read had written
    JournalStage m_savedStage = JournalStage::OutOfOperation; // as the journal last took it
    bool m_checkMoved = false;    // the first record shows whether the earlier lines come again
    bool m_moved = false;         // this read showed that they do not: the operator is told
    RecordSink* m_sink = nullptr; // the open record files, from writingFrom on
    std::string m_notes;
    // The lines of the files before what their sink counts since it opened
    // them (the lines of every terminal sharing them), and where the files
    // ended after this read.
    std::int64_t m_dataLine = 0;
    std::int64_t m_backupLine = 0;
    std::vector<JournalPoint> m_ends;
};

// The entries of terminals that runs which have gone left out of operation,
// in the journal beside the data folder; none when it cannot be read.
std::vector<JournalEntry> terminalsLeftDisabled(const QString& dataFolder);
// What the operator is told of one: which terminal, since when.
std::string leftDisabledText(const JournalEntry& entry);
// The entry of the terminal at a table index when a run that has gone left it
// out of operation.
std::optional<JournalEntry> leftDisabledEntry(TerminalRun& host, int index);
// The terminal of the entry is back in operation: the entry keeps only the
// lines of its unfinished read. False when the journal could not say so.
bool markBackInOperation(TerminalRun& host, const JournalEntry& entry);

} // namespace yoklama
