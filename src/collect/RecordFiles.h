#pragma once

#include "collect/RecordSink.h"
#include "platform/SharedFile.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace yoklama {
class TerminalRun;

// The data and backup files of one run that works several terminals at once,
// and the rejected-records file beside them. Each file is open once for the
// run (the system's lock lets no second writer in, this program included), for
// as long as a terminal of the run uses it. One lock is held around each line's
// pair of writes: both files take the lines in the same order and stay byte
// for byte equal, lines of terminals worked at once interleave, each line
// whole. Once a write fails (a full disk, a file error), every later write of
// the run fails with that reason: a terminal that writes after it is never
// cleared, and the files never drift apart. Used from the terminals' threads.
class RecordFiles {
public:
    // host names the files (its output folders and file names, read at the first
    // open) and receives nothing else.
    explicit RecordFiles(TerminalRun& host);
    ~RecordFiles();
    RecordFiles(const RecordFiles&) = delete;
    RecordFiles& operator=(const RecordFiles&) = delete;

    // A terminal begins to write: the first one opens and mends both files
    // (RecordSink::Open). Returns what that open mended, empty for a terminal
    // that found them open. Raises IoError when they cannot be opened.
    std::string attach();
    // A terminal is done with the files; with durable, what is in them is on
    // disk first (the terminal is about to be cleared). The last one closes
    // them. Raises IoError; the terminal is detached all the same.
    void detach(bool durable);
    // As detach, after a failure: raises nothing.
    void abandon() noexcept;

    // Where the files stand: their lengths and the lines they took since they
    // were opened, from every terminal.
    RecordSink::Place place() const;
    // Appends the whole line (its CR LF included) to the data file, then to the
    // backup file. Raises IoError; dataTook says whether the data file holds it
    // then (the backup file refused it).
    void write(const char* whole, std::size_t n, bool& dataTook);
    // n bytes from offset of the data (or backup) file, fewer at its end.
    std::string readAt(bool backup, std::int64_t offset, std::size_t n);
    bool readable(bool backup) const;
    // Names as the files were opened.
    const std::filesystem::path& dataPath() const;
    const std::filesystem::path& backupPath() const;

    // The rejected-records file at path, for a terminal's first line there:
    // opened when no terminal of the run holds it. Returns its length then.
    // Raises IoError.
    std::int64_t attachRejected(const QString& path);
    // Appends a whole line to it under the same rules. Raises IoError.
    void writeRejected(const char* whole, std::size_t n);
    std::int64_t rejectedSize() const;
    void detachRejected(bool durable);
    void abandonRejected() noexcept;

private:
    [[noreturn]] void refuse(const std::string& first) const;

    mutable std::mutex m_mutex;
    RecordSink m_sink; // the two files, opened and mended as one terminal's are
    int m_users = 0;
    std::int64_t m_dataLines = 0;
    std::int64_t m_backupLines = 0;
    std::string m_failure; // the write that failed first, for every one after it
    platform::SharedAppendFile m_rejected;
    QString m_rejectedPath;
    int m_rejectedUsers = 0;
    std::string m_rejectedFailure;
};

} // namespace yoklama
