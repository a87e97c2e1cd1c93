#include "collect/FingerKeeperFrame.h"

#include "collect/FrameReason.h"
#include "collect/RecordFiles.h"
#include "collect/RecordLine.h"
#include "collect/RecordSink.h"
#include "collect/StepRecorder.h"
#include "collect/TerminalJournal.h"
#include "host/TerminalRun.h"
#include "platform/Errors.h"
#include "platform/RegionalSettings.h"
#include "platform/SharedFile.h"
#include "qtpath/QtPath.h"

#include <QString>
#include <cstring>
#include <utility>

namespace yoklama {
namespace {

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The records kept out of the data and backup files for their date are still
// punches a person made: they go to a file of their own beside the data file,
// with the same care as the record files (each line in the operating system's
// hands before the next fetch, on disk before the terminal is cleared). The
// file is opened at the first such record, so a clean terminal leaves none.
class RejectedRecords {
public:
    RejectedRecords(TerminalRun& host, TerminalJournal& journal)
        : m_host(host), m_journal(journal), m_shared(host.recordFiles()) {}
    ~RejectedRecords() { abandon(); }
    RejectedRecords(const RejectedRecords&) = delete;
    RejectedRecords& operator=(const RejectedRecords&) = delete;

    // Raises IoError naming the file.
    void write(std::string_view line) {
        if (!isOpen()) {
            m_path = m_host.dataFolder() + text(RejectedFileName);
            std::int64_t size = 0;
            if (m_shared) {
                size = m_shared->attachRejected(m_path);
                m_attached = true;
            } else {
                m_file.open(toPath(m_path));
                size = m_file.size();
            }
            try {
                m_journal.rejectedFrom(m_path, size);
            } catch (...) {
                abandon();
                throw;
            }
        }
        char whole[MaxRecordLine + 2];
        std::memcpy(whole, line.data(), line.size());
        std::memcpy(whole + line.size(), "\r\n", 2);
        if (m_shared)
            m_shared->writeRejected(whole, line.size() + 2);
        else
            m_file.append(whole, line.size() + 2);
        ++m_written;
    }
    // With durable, the lines are on disk first: the terminal's copy is about
    // to go. Raises IoError naming the file.
    void close(bool durable) {
        if (m_shared) {
            if (std::exchange(m_attached, false))
                m_shared->detachRejected(durable);
            return;
        }
        if (!m_file.isOpen())
            return;
        try {
            if (durable)
                m_file.sync();
            m_file.close();
        } catch (...) {
            m_file.abandon();
            throw;
        }
    }
    void abandon() {
        if (m_shared && std::exchange(m_attached, false))
            m_shared->abandonRejected();
        m_file.abandon();
    }
    std::size_t written() const { return m_written; }
    // The file's length, or -1 when no record went there.
    std::int64_t end() const {
        if (m_shared)
            return m_attached ? m_shared->rejectedSize() : -1;
        return m_file.isOpen() ? m_file.size() : -1;
    }
    // Empty until the first record came.
    const QString& path() const { return m_path; }

private:
    bool isOpen() const { return m_shared ? m_attached : m_file.isOpen(); }

    TerminalRun& m_host;
    TerminalJournal& m_journal;
    RecordFiles* m_shared; // the run's, when terminals are worked at once
    bool m_attached = false;
    platform::SharedAppendFile m_file;
    QString m_path;
    std::size_t m_written = 0;
};

// The record loop: every record formatted, the ones stamped after 2000-01-01
// 00:00:00 written to both files, the others to the rejected-records file, each
// line handed to the system before the next fetch.
struct LoopResult {
    bool ok = true;
    std::size_t delivered = 0; // records the terminal handed out
    std::size_t skipped = 0;
};

LoopResult copyRecords(TerminalRun& host, const TReader& r, FingerKeeperSteps& steps, RecordSink& sink,
                       RejectedRecords& rejected, TerminalJournal& journal, FingerKeeperFetch& fetched,
                       FrameReason& why) {
    LoopResult result;
    const platform::RegionalSettings& regional = host.regionalSettings();
    const RegionalSeparators sep =
        RegionalSeparators::fromSettings(regional.dateSeparator(), regional.timeSeparator());
    try {
        char line[MaxRecordLine];
        bool more = true;
        while (more) {
            platform::DateTimeParts when;
            if (!platform::splitOleDate(fetched.date, when))
                throw Error("kaydın tarihi geçersiz (kişi " + std::to_string(fetched.person) + ")");
            const FingerKeeperRecord values{r.siraNo, fetched.person, fetched.second, fetched.third};
            const std::size_t n = formatRecordLineFK(line, values, when, sep);
            ++result.delivered;
            // A line an unfinished earlier read of this terminal wrote is there.
            const std::string_view text(line, n);
            if (laterThanYear2000(when)) {
                if (!journal.alreadyWritten(text))
                    sink.Write(text);
            } else {
                ++result.skipped;
                if (!journal.alreadyWritten(text, TerminalJournal::Stream::Rejected))
                    rejected.write(text);
            }
            if (host.stopRequested())
                throw StopRequested(StoppedMidTerminal);
            more = steps.readNext(fetched);
        }
        // The fetch that ended the read is where a terminal learns its records
        // were taken; if telling it failed, they come again with the next read.
        if (const std::string end = steps.endOfReadText(); !end.empty())
            why.note("okumanın sonu terminale bildirilemedi (" + end + "); bu kayıtlar yeniden gelebilir");
    } catch (const std::exception& e) {
        host.logErrorLine(errorLine(r.IP, r.Port, e.what()));
        why.set(e.what());
        result.ok = false;
    }
    return result;
}

// Where a Finger Keeper collection is; each stage has its status text.
enum class Stage { Connecting, Copying, NoRecords, Clearing, Copied, NoConnection };

const char* stageText(Stage stage) {
    switch (stage) {
    case Stage::Connecting:
        return fkstatus::Connecting;
    case Stage::Copying:
        return fkstatus::Copying;
    case Stage::NoRecords:
        return fkstatus::NoRecords;
    case Stage::Clearing:
        return fkstatus::Clearing;
    case Stage::Copied:
        return fkstatus::Copied;
    case Stage::NoConnection:
        break;
    }
    return fkstatus::NoConnection;
}

// One Finger Keeper terminal's collection, as it goes.
class FingerKeeperCollection {
public:
    FingerKeeperCollection(TerminalRun& host, int index, FingerKeeperSteps& steps)
        : m_host(host), m_index(index), m_r(host.terminalTable()[static_cast<std::size_t>(index)]),
          m_steps(steps), m_journal(host, index) {}

    void run() {
        show(Stage::Connecting);
        m_ok = create();
        // From here on an exception ends the whole run; the terminal is put
        // back into operation and released before it goes on.
        try {
            connect();
            read();
            clearIfAsked();
            reportAndRelease();
        } catch (const std::exception& e) {
            releaseAfter(e);
            throw;
        }
    }

private:
    void show(Stage stage) {
        m_stage = stage;
        m_host.setStatus(m_index, text(stageText(stage)));
    }

    bool create() {
        try {
            const bool ok = m_steps.create();
            if (!ok)
                m_why.set(m_steps.failure());
            return ok;
        } catch (const std::exception& e) {
            m_why.set(std::string("kütüphane nesnesi oluşturulamadı: ") + e.what());
        } catch (...) {
            m_why.set("kütüphane nesnesi oluşturulamadı");
        }
        return false;
    }

    // Connects, takes the terminal out of operation, sets its clock and reads
    // its record count.
    void connect() {
        if (m_ok) {
            // Before the terminal is taken out of operation, the journal knows;
            // a journal that cannot know leaves the terminal as it is.
            try {
                m_journal.outOfOperation();
            } catch (const std::exception& e) {
                m_host.logErrorLine(errorLine(m_r.IP, m_r.Port, e.what()));
                m_why.set(e.what());
                m_ok = false;
                m_connectionOk = false;
                m_count = 0;
                m_journalRefused = true;
                return;
            }
            m_ok = m_steps.connect() && m_steps.disable();
            if (m_ok) {
                m_host.pumpMessages();
                m_ok = m_steps.setClockToNow() && m_steps.recordCount(m_count);
                if (m_ok)
                    m_host.recordCountRead(m_index, m_count);
            }
            if (!m_ok)
                m_why.set(m_steps.failure());
            m_connectionOk = m_ok;
        }
        if (!m_connectionOk)
            m_count = 0;
    }

    // Reads the records into the record files and the rejected-records file.
    // The all-records box reads even when the connection steps failed.
    void read() {
        if (m_journalRefused) {
            show(Stage::NoConnection);
            return;
        }
        if (!(m_ok && m_count >= 1) && !m_host.allRecordsChecked()) {
            if (m_count < 1)
                show(Stage::NoRecords);
            return;
        }
        RecordSink sink(m_host);
        sink.Open();
        RejectedRecords rejected(m_host, m_journal);
        m_why.note(sink.repairNote());
        m_repairNote = sink.repairNote();
        try {
            m_journal.writingFrom(sink);
        } catch (const std::exception& e) {
            m_host.logErrorLine(errorLine(m_r.IP, m_r.Port, e.what()));
            m_why.set(e.what());
            m_ok = false;
            sink.abandon();
            show(Stage::NoConnection);
            return;
        }
        if (m_host.newRecordsChecked())
            m_ok = m_steps.beginRead(true);
        if (m_host.allRecordsChecked())
            m_ok = m_steps.beginRead(false);
        if (!m_ok)
            m_why.set(m_steps.failure());
        FingerKeeperFetch fetched;
        if (m_steps.readNext(fetched)) {
            show(Stage::Copying);
            m_host.pumpMessages();
            const LoopResult loop =
                copyRecords(m_host, m_r, m_steps, sink, rejected, m_journal, fetched, m_why);
            m_skipped = loop.skipped;
            m_delivered = loop.delivered;
            if (!loop.ok)
                m_ok = false;
        } else {
            show(Stage::NoRecords);
        }
        m_journal.linesEnded(sink, rejected.end());
        // A rejected-records file that fails to keep its lines fails the
        // terminal: it must not be cleared.
        if (m_ok) {
            try {
                rejected.close(m_host.deleteChecked());
            } catch (const std::exception& e) {
                m_host.logErrorLine(errorLine(m_r.IP, m_r.Port, e.what()));
                m_why.set(e.what());
                m_ok = false;
            }
        }
        rejected.abandon();
        m_rejectedPath = rejected.path();
        m_rejectedLines = rejected.written();
        m_host.setRecordLines(m_index, sink.dataLines(), sink.backupLines());
        if (m_ok) {
            sink.Close(m_host.deleteChecked());
            m_journal.readComplete();
        } else {
            sink.abandon();
        }
    }

    // Clears the terminal when the delete box asks for it and every record it
    // handed out is safe; then shows how the collection ended.
    void clearIfAsked() {
        // Every record was asked for and the terminal said how many it holds: a
        // read that ended short of that ended on a failed fetch.
        const std::string missing = m_connectionOk ? shortReadReason(m_host.allRecordsChecked(), m_count,
                                                                     static_cast<std::int64_t>(m_delivered))
                                                   : std::string();
        const bool asked = m_host.deleteChecked() && m_ok && m_stage != Stage::NoRecords;
        if (asked && m_host.stopRequested()) {
            m_ok = false;
            m_why.set(StoppedMidTerminal);
        } else if (asked && !missing.empty()) {
            m_why.note(missing);
        } else if (const std::string keep = asked ? m_journal.clearRefusal() : std::string(); !keep.empty()) {
            m_why.note(keep);
        } else if (asked) {
            if (m_connectionOk) {
                show(Stage::Clearing);
                m_host.pumpMessages();
                m_ok = m_steps.clearRecords();
                m_cleared = m_ok;
                if (m_ok)
                    m_journal.cleared();
                if (!m_ok)
                    m_why.set(m_steps.failure());
                m_host.pumpMessages();
            } else {
                // Read over a connection whose own steps failed: the records may
                // not all have come, so the terminal keeps its copy.
                m_why.note("bağlantı adımları başarısız olduğu için kayıtlar terminalden silinmedi (" +
                           m_why.detail(true) + ")");
            }
        } else if (m_ok && !m_connectionOk && !m_why.empty()) {
            m_why.note(m_why.detail(true));
        }
        if (m_stage != Stage::NoRecords)
            show(m_ok ? Stage::Copied : Stage::NoConnection);
    }

    // Whether the terminal is back in operation: one that was not reached is
    // still as a run that has gone may have left it.
    bool backInOperation(const std::string& afterwards) const {
        return afterwards.empty() && (m_connectionOk || !m_journal.disabledByAnEarlierRun());
    }

    // Tells the records left out of the files, puts the terminal back into
    // operation, releases it and reports the result.
    void reportAndRelease() {
        if (m_skipped > 0) {
            m_skippedTold = m_skipped;
            std::string kept;
            if (m_rejectedLines == m_skipped)
                kept = ", " + m_rejectedPath.toStdString() + " dosyasına yazıldı";
            else if (m_rejectedLines > 0)
                kept = ", " + std::to_string(m_rejectedLines) + " tanesi " + m_rejectedPath.toStdString() +
                       " dosyasına yazıldı";
            m_why.note("2000-01-01 00:00:00 veya öncesine tarihli " + std::to_string(m_skipped) +
                       " kayıt dosyalara yazılmadı" + kept + (m_cleared ? " ve terminalden silindi" : ""));
        }
        const bool failed = !m_ok || (m_stage == Stage::NoRecords && !m_connectionOk);
        std::string detail = m_why.detail(failed);
        std::string afterwards;
        if (m_steps.hasInstance())
            afterwards = enableAfterCollection(m_host, m_r, m_steps);
        m_journal.backInOperation(backInOperation(afterwards));
        // What the terminal's own steps had to tell, apart from what the
        // journal and the files' mend at open say of earlier runs.
        std::string own = detail == m_repairNote ? std::string() : detail;
        addNote(own, afterwards);
        if (std::string notes = m_journal.takeNotes(); !notes.empty()) {
            addNote(notes, detail);
            detail = std::move(notes);
        }
        addNote(detail, afterwards);
        if (m_steps.hasInstance())
            m_steps.disconnectAndFree();
        const QString reason = QString::fromStdString(detail);
        Outcome outcome = failed ? Outcome::Failed : okOrWarning(reason);
        // Nothing to collect is a success only when the terminal's steps had
        // nothing else to tell: a reason of theirs beside it fails the
        // terminal. What is told of earlier runs alone (their lines not
        // handed out again, a line mended) is a warning, as beside collected
        // records.
        if (!failed && m_stage == Stage::NoRecords)
            outcome = !own.empty()       ? Outcome::Failed
                      : reason.isEmpty() ? Outcome::NothingToDo
                                         : Outcome::Warning;
        m_host.reportResult(m_index, {outcome, text(stageText(m_stage)), reason, m_skippedTold});
    }

    // After an exception: the terminal back into operation and released, and
    // the failure reported, before the exception goes on. The run ends here, so
    // the stage it was at (" Bağlanıyor..." when a file could not be opened)
    // would stay in the cell as if the terminal were still being worked on: it
    // ends with the failure text, and the reason says what happened.
    void releaseAfter(const std::exception& e) {
        m_why.set(e.what());
        std::string afterwards;
        if (m_steps.hasInstance()) {
            afterwards = enableAfterCollection(m_host, m_r, m_steps, true);
            m_steps.disconnectAndFree();
        }
        m_journal.backInOperation(backInOperation(afterwards));
        m_why.note(m_journal.takeNotes());
        if (!afterwards.empty())
            m_why.note(afterwards);
        m_stage = Stage::NoConnection;
        m_host.reportResult(m_index, {Outcome::Failed, text(stageText(m_stage)),
                                      QString::fromStdString(m_why.detail(true)), m_skippedTold});
    }

    TerminalRun& m_host;
    const int m_index;
    const TReader m_r;
    FingerKeeperSteps& m_steps;
    TerminalJournal m_journal;
    FrameReason m_why;
    Stage m_stage = Stage::Connecting;
    bool m_ok = false;
    bool m_connectionOk = false;   // every connection step succeeded
    bool m_journalRefused = false; // the journal could not take the entry: nothing was touched
    bool m_cleared = false;
    std::int32_t m_count = 0;
    std::size_t m_delivered = 0;
    std::size_t m_skipped = 0;
    std::size_t m_skippedTold = 0; // skipped records told in the reason so far
    QString m_rejectedPath;
    std::string m_repairNote; // what the open mended of an earlier run's lines
    std::size_t m_rejectedLines = 0;
};

} // namespace

bool laterThanYear2000(const platform::DateTimeParts& t) {
    const std::int64_t day = platform::oleDayNumber(t.year, t.month, t.day);
    const std::int64_t y2k = platform::oleDayNumber(2000, 1, 1);
    if (day != y2k)
        return day > y2k;
    return t.hour != 0 || t.minute != 0 || t.second != 0 || t.millisecond != 0;
}

void runFingerKeeperFrame(TerminalRun& host, int index, FingerKeeperSteps& steps) {
    FingerKeeperCollection(host, index, steps).run();
}

} // namespace yoklama
