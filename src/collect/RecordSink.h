#pragma once

#include "platform/SharedFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace yoklama {
class TerminalRun;
class RecordFiles;

// Writes record lines to the data file, the backup file and the log panel, for
// one terminal's collection. When the host shares one run's RecordFiles among
// terminals worked at once, the lines go there; otherwise the sink opens the
// files itself.
class RecordSink {
public:
    explicit RecordSink(TerminalRun& host);
    // A sink that opens the files itself whatever the host shares: the one
    // inside RecordFiles.
    struct OwnFiles {};
    RecordSink(TerminalRun& host, OwnFiles) : m_host(host) {}
    ~RecordSink() { abandon(); }
    RecordSink(const RecordSink&) = delete;
    RecordSink& operator=(const RecordSink&) = delete;

    // Opens the data file (data folder text immediately followed by the file name
    // text, no separator inserted), then the backup file the same way; both for
    // appending, created when missing. Raises IoError; a file already open is
    // closed again. Then it mends what a run cut short left at the files' ends
    // (planTailRepair): a line or block the backup file lacks is added to it,
    // an unfinished line is completed from the other file or cut away, and an
    // unfinished line of another program gets its line end; repairNote() says
    // what was done.
    void Open();
    // What Open mended, for the operator; empty when the files agreed.
    const std::string& repairNote() const { return m_repairNote; }
    // Why the data or the backup file as the host names them can take no lines
    // (one exists and is no regular file: a device, a FIFO, a folder): "veri
    // dosyası /dev/null: normal bir dosya değil (karakter aygıtı)"; empty when
    // both can, or do not exist yet; or that the folder of one is not there
    // ("veri dosyası /yok/data.txt: klasörü /yok yok").
    static std::string refusal(const TerminalRun& host);
    // The line and CR LF to the data file, then to the backup file, then the line
    // to the log panel. Each file takes the whole line or none of it, and both
    // have it in the operating system's hands on return: the terminal may count
    // the record as delivered at the next fetch.
    void Write(std::string_view line);
    // For lines from an input that stays where it is (a file being converted),
    // which no peer counts as delivered: the lines are gathered and handed to
    // the operating system a block at a time, one write per file, and reach the
    // log panel once both files hold them. Whole lines only: a block one file
    // refuses is taken back from the other. flush hands over what is gathered;
    // Close does so first. A write failure raises IoError, and the lines of
    // that block are in neither file.
    void writeBuffered(std::string_view line);
    void flush();
    bool isOpen() const;
    // Whether the files are shared with other terminals of the run.
    bool shared() const { return m_shared != nullptr; }
    // The open files, for the journal of unfinished reads: where this
    // terminal's lines begin and what an earlier read left in them. Shared
    // files are read through readAt and place alone, never through these.
    platform::SharedAppendFile& dataFile() { return m_data; }
    platform::SharedAppendFile& backupFile() { return m_backup; }
    // Where the open files stand: their lengths and the lines they took since
    // they were opened (from every terminal sharing them), taken at one moment.
    struct Place {
        std::int64_t dataSize = 0;
        std::int64_t backupSize = 0;
        std::int64_t dataLines = 0;
        std::int64_t backupLines = 0;
    };
    Place place() const;
    // n bytes from offset of the open data (or backup) file; safe while other
    // terminals append to shared files.
    std::string readAt(bool backup, std::int64_t offset, std::size_t n);
    // Whether the open data (or backup) file can be read back; readable()
    // both.
    bool readable(bool backup) const;
    bool readable() const { return readable(false) && readable(true); }
    std::filesystem::path dataPath() const;
    std::filesystem::path backupPath() const;
    // Lines in both files since Open: those of the backup file, which never
    // takes a line before the data file holds it.
    std::size_t linesWritten() const { return m_backupLines; }
    // Lines each file took since Open: they differ when the backup file refused
    // a line the data file holds (a line whose record may already count as
    // delivered stays where it is).
    std::size_t dataLines() const { return m_dataLines; }
    std::size_t backupLines() const { return m_backupLines; }
    // Closes both files; both are closed even when this raises. With durable,
    // the lines are on disk first: the caller is about to clear the terminal's
    // own copy.
    void Close(bool durable = false);
    // Closes both files after a failure without raising; gathered lines are
    // dropped, so flush first to keep them.
    void abandon();

private:
    void repairTails();
    // "veri dosyasında 405, yedekte 404 satır"
    std::string lineCounts() const;

    TerminalRun& m_host;
    RecordFiles* m_shared = nullptr;
    bool m_attached = false;
    platform::SharedAppendFile m_data;
    platform::SharedAppendFile m_backup;
    std::string m_pending;                  // whole lines with their CR LF
    std::vector<std::size_t> m_pendingEnds; // where each gathered line ends
    std::size_t m_dataLines = 0;
    std::size_t m_backupLines = 0;
    std::string m_repairNote;
};

} // namespace yoklama
