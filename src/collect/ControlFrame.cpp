#include "collect/ControlFrame.h"

#include "collect/FrameReason.h"
#include "collect/RecordSink.h"
#include "host/CommandHost.h"
#include "platform/Errors.h"

namespace yoklama {

std::string errorLine(const QString& ip, int port, std::string_view message) {
    std::string line = "Terminal : " + ip.toStdString() + ":" + std::to_string(port) + ", Hata : ";
    line += message;
    return line;
}

namespace {

// Copies the records of one read into the files; returns false when an error
// ended it (the error line is then in the log panel).
bool copyRecords(CommandHost& host, const TReader& r, FrameSteps& steps, RecordSink& sink, FrameReason& why,
                 std::int64_t& delivered) {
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
            sink.Write(std::string_view(line, steps.formatRecord(line)));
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
        host.logLine(errorLine(r.IP, r.Port, e.what()));
        why.set(e.what());
        ok = false;
    }
    try {
        if (ok)
            sink.Close(host.deleteChecked());
        else
            sink.Abandon();
    } catch (const std::exception& e) {
        host.logLine(errorLine(r.IP, r.Port, e.what()));
        why.set(e.what());
        ok = false;
    }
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

std::string enableAfterCollection(CommandHost& host, const TReader& r, ReenableSteps& steps, bool caught) {
    std::string message = enableAfterwards(steps, caught);
    if (!message.empty())
        host.logLine(errorLine(r.IP, r.Port, message));
    return message;
}

void runControlFrame(CommandHost& host, int index, FrameSteps& steps) {
    const TReader r = host.terminalTable()[static_cast<std::size_t>(index)];
    bool ok = false;
    bool more = false;
    std::int32_t count = 0;
    std::int64_t delivered = 0;
    RecordSink sink(host);
    bool opened = false;
    FrameReason why;

    try {
        try {
            steps.create();
        } catch (const std::exception& e) {
            why.set(std::string("denetim oluşturulamadı: ") + e.what());
            throw;
        }
        ok = steps.connectionSteps(count);
        if (!ok)
            why.set(steps.failure());
        host.pumpMessages();
        const bool read = ok && (count > 0 || (steps.allRecordsForcesRead() && host.allRecordsChecked()));
        if (read) {
            for (int i = 0; i < steps.pumpsBeforeReading(); ++i)
                host.pumpMessages();
            if (host.newRecordsChecked()) {
                ok = steps.beginReadNew();
                more = steps.readNextNew();
            }
            if (host.allRecordsChecked()) {
                ok = steps.beginReadAll();
                more = steps.readNextAll();
            }
            if (!ok)
                why.set(steps.failure());
            if (more) {
                sink.Open();
                opened = true;
                why.note(sink.repairNote());
                if (!copyRecords(host, r, steps, sink, why, delivered))
                    ok = false;
            } else if (steps.enableWhenNoFirstRecord()) {
                steps.enableDevice();
            }
        }
    } catch (const std::exception& e) {
        ok = false;
        why.set(e.what());
        sink.Abandon();
    } catch (...) {
        ok = false;
        why.set("bilinmeyen hata");
        sink.Abandon();
    }

    if (opened)
        host.setRecordLines(index, sink.dataLines(), sink.backupLines());

    // Status step: exceptions from here on end the whole run.
    const bool counted = count > 0 || (steps.allRecordsForcesRead() && host.allRecordsChecked());
    const bool readMode = host.newRecordsChecked() || host.allRecordsChecked();
    if (ok && host.deleteChecked() && readMode && counted) {
        if (host.stopRequested()) {
            // Asked to stop after the last line: the terminal keeps its copy,
            // as a stopped run promises.
            ok = false;
            why.set("aktarım durduruldu; kayıtlar terminalde");
        } else if (const std::string missing = shortReadReason(host.allRecordsChecked(), count, delivered);
                   !missing.empty()) {
            // Every record was asked for: a read that ended short of the count
            // the terminal gave ended on a failed fetch.
            why.note(missing);
        } else {
            ok = steps.clearRecords();
            if (!ok)
                why.set(steps.failure());
        }
    }
    std::string afterwards;
    if (ok) {
        host.setStatus(index, QStringLiteral("Ok."));
        afterwards = enableAfterCollection(host, r, steps);
    } else {
        why.set("bilinmeyen hata");
        host.setStatus(index, QStringLiteral("Fail."));
        // Put a terminal that was reached back into operation, so that nobody
        // is locked out of clocking in until it is restarted.
        if (steps.hasInstance() && steps.connected())
            afterwards = enableAfterCollection(host, r, steps, true);
    }
    std::string detail = why.detail(!ok);
    if (!afterwards.empty())
        detail += (detail.empty() ? "" : "; ") + afterwards;
    host.setStatusDetail(index, QString::fromStdString(detail));
    if (steps.hasInstance())
        steps.disconnectAndFree();
}

} // namespace yoklama
