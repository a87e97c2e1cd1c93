#include "collect/ControlFrame.h"

#include "collect/CommandHost.h"
#include "collect/RecordSink.h"

namespace yoklama {

std::string errorLine(const QString& ip, int port, const char* message) {
    return "Terminal : " + ip.toStdString() + ":" + std::to_string(port) + ", Hata : " + message;
}

namespace {

// Copies the records of one read into the files; returns false when an error
// ended it (the error line is then in the log panel).
bool copyRecords(CommandHost& host, const TReader& r, FrameSteps& steps, RecordSink& sink) {
    // No message is processed inside the loop, so the boxes cannot change here.
    const bool all = host.allRecordsChecked();
    const bool fresh = host.newRecordsChecked();
    bool ok = true;
    try {
        char line[MaxRecordLine];
        bool more = true;
        while (more) {
            sink.Write(std::string_view(line, steps.formatRecord(line)));
            if (all)
                more = steps.readNextAll();
            if (fresh)
                more = steps.readNextNew();
        }
    } catch (const std::exception& e) {
        host.logLine(errorLine(r.IP, r.Port, e.what()));
        ok = false;
    }
    // A failure to write out the last buffered lines is a write failure like
    // any other: it is logged and the terminal is not cleared. Before a terminal
    // is cleared its lines must be on disk, not only handed to the system.
    try {
        if (ok)
            sink.Close(host.deleteChecked());
        else
            sink.Abandon();
    } catch (const std::exception& e) {
        host.logLine(errorLine(r.IP, r.Port, e.what()));
        ok = false;
    }
    return ok;
}

} // namespace

void runControlFrame(CommandHost& host, int index, FrameSteps& steps) {
    const TReader r = host.terminalTable()[static_cast<std::size_t>(index)];
    bool ok = false;
    bool more = false;
    std::int32_t count = 0;
    RecordSink sink(host);

    try {
        steps.create();
        ok = steps.connectionSteps(count);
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
            if (more) {
                sink.Open();
                if (!copyRecords(host, r, steps, sink))
                    ok = false;
            } else if (steps.enableWhenNoFirstRecord()) {
                steps.enableDevice();
            }
        }
    } catch (...) {
        ok = false;
        sink.Abandon();
    }

    // Status step: exceptions from here on end the whole run.
    const bool counted = count > 0 || (steps.allRecordsForcesRead() && host.allRecordsChecked());
    const bool readMode = host.newRecordsChecked() || host.allRecordsChecked();
    if (ok && host.deleteChecked() && readMode && counted)
        ok = steps.clearRecords();
    if (ok) {
        host.setStatus(index, QStringLiteral("Ok."));
        steps.enableDevice();
    } else {
        host.setStatus(index, QStringLiteral("Fail."));
        // Put a terminal that was reached back into operation, so that nobody
        // is locked out of clocking in until it is restarted.
        if (steps.hasInstance() && steps.connected()) {
            try {
                steps.enableDevice();
            } catch (...) {
            }
        }
    }
    if (steps.hasInstance())
        steps.disconnectAndFree();
}

} // namespace yoklama
