#include "collect/FingerKeeperFrame.h"

#include "collect/FrameReason.h"
#include "collect/OleDateTime.h"
#include "collect/RecordLine.h"
#include "collect/RecordSink.h"
#include "host/CommandHost.h"
#include "platform/Errors.h"
#include "platform/RegionalSettings.h"
#include "platform/SharedFile.h"
#include "qtconvert/QtConvert.h"

#include <QString>
#include <cstring>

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
    explicit RejectedRecords(CommandHost& host) : m_host(host) {}
    ~RejectedRecords() { m_file.abandon(); }
    RejectedRecords(const RejectedRecords&) = delete;
    RejectedRecords& operator=(const RejectedRecords&) = delete;

    // Raises IoError naming the file.
    void Write(std::string_view line) {
        if (!m_file.isOpen()) {
            m_path = m_host.dataFolder() + text(RejectedFileName);
            m_file.open(toPath(m_path));
        }
        char whole[MaxRecordLine + 2];
        std::memcpy(whole, line.data(), line.size());
        std::memcpy(whole + line.size(), "\r\n", 2);
        m_file.append(whole, line.size() + 2);
        ++m_written;
    }
    // With durable, the lines are on disk first: the terminal's copy is about
    // to go. Raises IoError naming the file.
    void Close(bool durable) {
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
    void Abandon() { m_file.abandon(); }
    std::size_t written() const { return m_written; }
    // Empty until the first record came.
    const QString& path() const { return m_path; }

private:
    CommandHost& m_host;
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

LoopResult copyRecords(CommandHost& host, const TReader& r, FingerKeeperSteps& steps, RecordSink& sink,
                       RejectedRecords& rejected, FingerKeeperFetch& fetched, FrameReason& why) {
    LoopResult result;
    const platform::RegionalSettings& regional = host.regionalSettings();
    const RegionalSeparators sep =
        RegionalSeparators::fromSettings(regional.dateSeparator(), regional.timeSeparator());
    try {
        char line[MaxRecordLine];
        bool more = true;
        while (more) {
            DateTimeParts when;
            if (!splitOleDate(fetched.date, when))
                throw Error("kaydın tarihi geçersiz (kişi " + std::to_string(fetched.person) + ")");
            const FingerKeeperRecord values{r.siraNo, fetched.person, fetched.second, fetched.third};
            const std::size_t n = formatRecordLineFK(line, values, when, sep);
            ++result.delivered;
            if (laterThanYear2000(when)) {
                sink.Write(std::string_view(line, n));
            } else {
                ++result.skipped;
                rejected.Write(std::string_view(line, n));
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
        host.logLine(errorLine(r.IP, r.Port, e.what()));
        why.set(e.what());
        result.ok = false;
    }
    return result;
}

} // namespace

void runFingerKeeperFrame(CommandHost& host, int index, FingerKeeperSteps& steps) {
    const TReader r = host.terminalTable()[static_cast<std::size_t>(index)];
    const QString noRecords = text(fkstatus::NoRecords);
    FrameReason why;
    host.setStatus(index, text(fkstatus::Connecting));

    bool ok = false;
    try {
        ok = steps.create();
        if (!ok)
            why.set(steps.failure());
    } catch (const std::exception& e) {
        why.set(std::string("kütüphane nesnesi oluşturulamadı: ") + e.what());
    } catch (...) {
        why.set("kütüphane nesnesi oluşturulamadı");
    }

    // From here on an exception ends the whole run; the terminal is put back
    // into operation and released before it goes on.
    try {
        std::int32_t count = 0;
        bool connectionOk = false; // every connection step succeeded
        if (ok) {
            ok = steps.connect() && steps.disable();
            if (ok) {
                host.pumpMessages();
                ok = steps.setClockToNow() && steps.recordCount(count);
            }
            if (!ok)
                why.set(steps.failure());
            connectionOk = ok;
        }
        if (!connectionOk)
            count = 0;

        std::size_t skipped = 0;
        std::size_t delivered = 0;
        QString rejectedPath;
        std::size_t rejectedLines = 0;
        const bool read = (ok && count >= 1) || host.allRecordsChecked();
        if (read) {
            RecordSink sink(host);
            sink.Open();
            RejectedRecords rejected(host);
            why.note(sink.repairNote());
            if (host.newRecordsChecked())
                ok = steps.beginRead(true);
            if (host.allRecordsChecked())
                ok = steps.beginRead(false);
            if (!ok)
                why.set(steps.failure());
            FingerKeeperFetch fetched;
            const bool more = steps.readNext(fetched);
            if (more) {
                host.setStatus(index, text(fkstatus::Copying));
                host.pumpMessages();
                const LoopResult loop = copyRecords(host, r, steps, sink, rejected, fetched, why);
                skipped = loop.skipped;
                delivered = loop.delivered;
                if (!loop.ok)
                    ok = false;
            } else {
                host.setStatus(index, noRecords);
            }
            // A rejected-records file that fails to keep its lines fails the
            // terminal: it must not be cleared.
            if (ok) {
                try {
                    rejected.Close(host.deleteChecked());
                } catch (const std::exception& e) {
                    host.logLine(errorLine(r.IP, r.Port, e.what()));
                    why.set(e.what());
                    ok = false;
                }
            }
            rejected.Abandon();
            rejectedPath = rejected.path();
            rejectedLines = rejected.written();
            host.setRecordLines(index, sink.dataLines(), sink.backupLines());
            if (ok)
                sink.Close(host.deleteChecked());
            else
                sink.Abandon();
        } else if (count < 1) {
            host.setStatus(index, noRecords);
        }

        bool cleared = false;
        // Every record was asked for and the terminal said how many it holds: a
        // read that ended short of that ended on a failed fetch.
        const std::string missing = connectionOk ? shortReadReason(host.allRecordsChecked(), count,
                                                                   static_cast<std::int64_t>(delivered))
                                                 : std::string();
        if (host.deleteChecked() && ok && host.status(index) != noRecords && host.stopRequested()) {
            ok = false;
            why.set(StoppedMidTerminal);
        } else if (host.deleteChecked() && ok && host.status(index) != noRecords && !missing.empty()) {
            why.note(missing);
        } else if (host.deleteChecked() && ok && host.status(index) != noRecords) {
            if (connectionOk) {
                host.setStatus(index, text(fkstatus::Clearing));
                host.pumpMessages();
                ok = steps.clearRecords();
                cleared = ok;
                if (!ok)
                    why.set(steps.failure());
                host.pumpMessages();
            } else {
                // Read over a connection whose own steps failed: the records may
                // not all have come, so the terminal keeps its copy.
                why.note("bağlantı adımları başarısız olduğu için kayıtlar terminalden silinmedi (" +
                         why.detail(true) + ")");
            }
        } else if (ok && !connectionOk && !why.empty()) {
            why.note(why.detail(true));
        }
        if (host.status(index) != noRecords)
            host.setStatus(index, text(ok ? fkstatus::Copied : fkstatus::NoConnection));

        if (skipped > 0) {
            host.setSkippedRecords(index, skipped);
            std::string kept;
            if (rejectedLines == skipped)
                kept = ", " + rejectedPath.toStdString() + " dosyasına yazıldı";
            else if (rejectedLines > 0)
                kept = ", " + std::to_string(rejectedLines) + " tanesi " + rejectedPath.toStdString() +
                       " dosyasına yazıldı";
            why.note("2000-01-01 00:00:00 veya öncesine tarihli " + std::to_string(skipped) +
                     " kayıt dosyalara yazılmadı" + kept + (cleared ? " ve terminalden silindi" : ""));
        }
        const bool failed = !ok || (host.status(index) == noRecords && !connectionOk);
        std::string detail = why.detail(failed);

        if (steps.hasInstance()) {
            const std::string afterwards = enableAfterCollection(host, r, steps);
            if (!afterwards.empty())
                detail += (detail.empty() ? "" : "; ") + afterwards;
            steps.disconnectAndFree();
        }
        host.setStatusDetail(index, QString::fromStdString(detail));
    } catch (const std::exception& e) {
        why.set(e.what());
        if (steps.hasInstance()) {
            std::string afterwards = enableAfterCollection(host, r, steps, true);
            steps.disconnectAndFree();
            if (!afterwards.empty())
                why.note(afterwards);
        }
        host.setStatusDetail(index, QString::fromStdString(why.detail(true)));
        throw;
    }
}

} // namespace yoklama
