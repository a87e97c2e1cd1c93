#pragma once

#include "platform/SharedFile.h"

#include <string_view>

namespace yoklama {
class CommandHost;

// Writes record lines to the data file, the backup file and the log panel, for
// one terminal's collection.
class RecordSink {
public:
    explicit RecordSink(CommandHost& host) : m_host(host) {}
    ~RecordSink() { Abandon(); }
    RecordSink(const RecordSink&) = delete;
    RecordSink& operator=(const RecordSink&) = delete;

    // Opens the data file (data folder text immediately followed by the file name
    // text, no separator inserted), then the backup file the same way; both for
    // appending, created when missing. Raises IoError; a file already open is
    // closed again.
    void Open();
    // The line and CR LF to the data file, then to the backup file, then the line
    // to the log panel. Each file takes the whole line or none of it, and both
    // have it in the operating system's hands on return: the terminal may count
    // the record as delivered at the next fetch.
    void Write(std::string_view line);
    // Closes both files; both are closed even when this raises. With durable,
    // the lines are on disk first: the caller is about to clear the terminal's
    // own copy.
    void Close(bool durable = false);
    // Closes both files after a failure without raising.
    void Abandon();

private:
    CommandHost& m_host;
    platform::SharedAppendFile m_data;
    platform::SharedAppendFile m_backup;
};

} // namespace yoklama
