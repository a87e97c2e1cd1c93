#include "collect/ControlFrame.h"

#include "collect/FrameReason.h"
#include "collect/RecordSink.h"
#include "collect/StepRecorder.h"
#include "collect/TerminalJournal.h"
#include "host/TerminalRun.h"
#include "platform/Errors.h"

namespace yoklama {

std::string errorLine(const QString& ip, int port, std::string_view message) {
    std::string line = "Terminal : " + ip.toStdString() + ":" + std::to_string(port) + ", Hata : ";
    line += message;
    return line;
}

std::string noticeLine(const QString& ip, int port, std::string_view message) {
    std::string line = "Terminal : " + ip.toStdString() + ":" + std::to_string(port) + ", ";
    line += message;
    return line;
}

namespace {

// Copies the records of one read into the files; returns false when an error
// ended it (the error line is then in the log panel).
bool copyRecords(TerminalRun& host, const TReader& r, FrameSteps& steps, RecordSink& sink,
                 TerminalJournal& journal, FrameReason& why, std::int64_t& delivered) {
    // No message is processed inside the loop, so the boxes cannot change here.
    const bool all = host.allRecordsChecked();
    const bool fresh = host.newRecordsChecked();
    bool ok = true;
    try {
        char line[MaxRecordLine];
        bool more = true;
        while (more) {
            // Each line is in both files before the next fetch: the terminal may
            // count a record as delivered at any fetch.
            // A line an unfinished earlier read of this terminal wrote is there.
            const std::string_view text(line, steps.formatRecord(line));
            if (!journal.alreadyWritten(text))
                sink.Write(text);
            ++delivered;
            if (host.stopRequested())
                throw StopRequested(StoppedMidTerminal);
            if (all)
                more = steps.readNextAll();
            if (fresh)
                more = steps.readNextNew();
        }
        // The fetch that ended the read is where a terminal learns its records
        // were taken; if telling it failed, they come again with the next read
        // of new records.
        if (const std::string end = steps.controlText(); !end.empty())
            why.note("okumanın sonu terminale bildirilemedi (" + end + "); bu kayıtlar yeniden gelebilir");
    } catch (const std::exception& e) {
        host.logErrorLine(errorLine(r.IP, r.Port, e.what()));
        why.set(e.what());
        ok = false;
    }
    journal.linesEnded(sink, -1);
    try {
        if (ok)
            sink.Close(host.deleteChecked());
        else
            sink.abandon();
    } catch (const std::exception& e) {
        host.logErrorLine(errorLine(r.IP, r.Port, e.what()));
        why.set(e.what());
        ok = false;
    }
    if (ok)
        journal.readComplete();
    return ok;
}

} // namespace

std::string enableAfterwards(ReenableSteps& steps, bool caught) {
    std::string text;
    try {
        if (steps.enableDevice() || !steps.disableTried())
            return {};
        // The connection is most likely gone (cut, timed out, an answer that
        // could not be taken): nobody can clock in on a disabled terminal, so
        // try once more over a new connection.
        text = steps.failure();
        try {
            if (steps.reconnectAndEnable())
                return {};
            text = steps.failure();
        } catch (const std::exception& e) {
            text = e.what();
        } catch (...) {
        }
    } catch (const std::exception& e) {
        if (!caught)
            throw;
        text = e.what();
    } catch (...) {
        if (!caught)
            throw;
    }
    std::string message = "terminal devre dışı kalmış olabilir";
    if (!text.empty())
        message += " (" + text + ")";
    return message;
}

std::string enableAfterCollection(TerminalRun& host, const TReader& r, ReenableSteps& steps, bool caught) {
    std::string message = enableAfterwards(steps, caught);
    if (!message.empty())
        host.logErrorLine(errorLine(r.IP, r.Port, message));
    return message;
}

namespace {

// One terminal's collection through the control frame, as it goes.
class ControlCollection {
public:
    ControlCollection(TerminalRun& host, int index, FrameSteps& steps)
        : m_host(host), m_index(index), m_r(host.terminalTable()[static_cast<std::size_t>(index)]),
          m_steps(steps), m_sink(host), m_journal(host, index) {}

    void run() {
        bool ok = false;
        try {
            ok = connect();
            if (ok && countsRecords())
                ok = read();
        } catch (const std::exception& e) {
            ok = false;
            m_why.set(e.what());
            m_sink.abandon();
        } catch (...) {
            ok = false;
            m_why.set("bilinmeyen hata");
            m_sink.abandon();
        }
        if (m_opened)
            m_host.setRecordLines(m_index, m_sink.dataLines(), m_sink.backupLines());
        // Exceptions from here on end the whole run. A clear the control
        // refuses outright (a control of another version raises for a member
        // it lacks) still leaves the terminal failed, back in operation and
        // told, before the exception goes on.
        try {
            ok = clearIfAsked(ok);
        } catch (const std::exception& e) {
            m_why.set(e.what());
            reportAndRelease(false);
            throw;
        }
        reportAndRelease(ok);
    }

private:
    // Whether the terminal is to be read: it gave a count, or (Quorvex) the
    // all-records box reads even with a count of 0.
    bool countsRecords() const {
        return m_count > 0 || (m_steps.allRecordsForcesRead() && m_host.allRecordsChecked());
    }

    // Creates a fresh control and runs the connection steps, which read the
    // record count; false when one of them failed.
    bool connect() {
        // Before the terminal is taken out of operation, the journal knows;
        // a journal that cannot know leaves the terminal as it is.
        try {
            m_journal.outOfOperation();
        } catch (const std::exception& e) {
            m_host.logErrorLine(errorLine(m_r.IP, m_r.Port, e.what()));
            m_why.set(e.what());
            return false;
        }
        try {
            m_steps.create();
        } catch (const std::exception& e) {
            m_why.set(std::string("denetim oluşturulamadı: ") + e.what());
            throw;
        }
        const bool ok = m_steps.connectionSteps(m_count);
        if (ok)
            m_host.recordCountRead(m_index, m_count);
        else
            m_why.set(m_steps.failure());
        m_host.pumpMessages();
        return ok;
    }

    // Begins the read the boxes ask for and copies every record into the
    // files; false when a step or a write failed.
    bool read() {
        for (int i = 0; i < m_steps.pumpsBeforeReading(); ++i)
            m_host.pumpMessages();
        bool ok = true;
        bool more = false;
        if (m_host.newRecordsChecked()) {
            ok = m_steps.beginReadNew();
            more = m_steps.readNextNew();
        }
        if (m_host.allRecordsChecked()) {
            ok = m_steps.beginReadAll();
            more = m_steps.readNextAll();
        }
        if (!ok)
            m_why.set(m_steps.failure());
        if (more) {
            m_sink.Open();
            m_opened = true;
            m_why.note(m_sink.repairNote());
            m_journal.writingFrom(m_sink);
            if (!copyRecords(m_host, m_r, m_steps, m_sink, m_journal, m_why, m_delivered))
                ok = false;
        } else {
            if (ok)
                m_journal.nothingCame();
            if (m_steps.enableWhenNoFirstRecord())
                m_steps.enableDevice();
        }
        return ok;
    }

    // Clears the terminal when the delete box asks for it and every record it
    // counted is in both files; returns whether the terminal still succeeds.
    bool clearIfAsked(bool ok) {
        const bool readMode = m_host.newRecordsChecked() || m_host.allRecordsChecked();
        if (!ok || !m_host.deleteChecked() || !readMode || !countsRecords())
            return ok;
        if (m_host.stopRequested()) {
            // Asked to stop after the last line: the terminal keeps its copy,
            // as a stopped run promises.
            m_why.set("aktarım durduruldu; kayıtlar terminalde");
            return false;
        }
        if (const std::string missing = shortReadReason(m_host.allRecordsChecked(), m_count, m_delivered);
            !missing.empty()) {
            // Every record was asked for: a read that ended short of the count
            // the terminal gave ended on a failed fetch.
            m_why.note(missing);
            return true;
        }
        if (const std::string keep = m_journal.clearRefusal(); !keep.empty()) {
            m_why.note(keep);
            return true;
        }
        ok = m_steps.clearRecords();
        if (!ok)
            m_why.set(m_steps.failure());
        else
            m_journal.cleared();
        return ok;
    }

    // Shows "Ok." or "Fail.", puts the terminal back into operation, reports
    // the result and frees the control.
    void reportAndRelease(bool ok) {
        if (!ok)
            m_why.set("bilinmeyen hata");
        const QString text = ok ? QStringLiteral("Ok.") : QStringLiteral("Fail.");
        m_host.setStatus(m_index, text);
        std::string afterwards;
        bool enabled = true;
        try {
            if (ok) {
                afterwards = enableAfterCollection(m_host, m_r, m_steps);
                enabled = afterwards.empty();
            }
            // Put a terminal that was reached back into operation, so that
            // nobody is locked out of clocking in until it is restarted.
            else if (m_steps.hasInstance() && m_steps.connected()) {
                afterwards = enableAfterCollection(m_host, m_r, m_steps, true);
                enabled = afterwards.empty();
            } else {
                enabled = !m_steps.disableTried();
            }
        } catch (...) {
            // The error ends the run; the terminal ended as it was shown.
            report(ok, text, m_why.detail(!ok));
            throw;
        }
        m_journal.backInOperation(enabled);
        m_why.note(m_journal.takeNotes());
        std::string detail = m_why.detail(!ok);
        addNote(detail, afterwards);
        report(ok, text, detail);
        if (m_steps.hasInstance())
            m_steps.disconnectAndFree();
    }

    void report(bool ok, const QString& text, const std::string& detail) {
        const QString reason = QString::fromStdString(detail);
        m_host.reportResult(m_index, {ok ? okOrWarning(reason) : Outcome::Failed, text, reason});
    }

    TerminalRun& m_host;
    const int m_index;
    const TReader m_r;
    FrameSteps& m_steps;
    RecordSink m_sink;
    TerminalJournal m_journal;
    bool m_opened = false;
    FrameReason m_why;
    std::int32_t m_count = 0;
    std::int64_t m_delivered = 0;
};

} // namespace

bool enableOnly(FrameSteps& steps) {
    steps.create();
    bool ok = false;
    try {
        ok = steps.reconnectAndEnable();
    } catch (...) {
        if (steps.hasInstance())
            steps.disconnectAndFree();
        throw;
    }
    if (steps.hasInstance())
        steps.disconnectAndFree();
    return ok;
}

void runControlFrame(TerminalRun& host, int index, FrameSteps& steps) {
    ControlCollection(host, index, steps).run();
}

} // namespace yoklama
