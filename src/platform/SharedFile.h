#pragma once

#include <QString>
#include <cstddef>
#include <cstring>
#include <memory>

namespace yoklama::platform {

// A text file opened for appending with read-only sharing: others may read it
// while it is open, nobody else may open it for writing (this program included).
// Writes are buffered; every failure raises IoError naming the file and the
// system's reason.
class SharedAppendFile {
public:
    SharedAppendFile() = default;
    ~SharedAppendFile();
    SharedAppendFile(const SharedAppendFile&) = delete;
    SharedAppendFile& operator=(const SharedAppendFile&) = delete;

    // Opens the file at its end, creating it empty when it does not exist.
    void open(const QString& path);
    bool isOpen() const { return m_fd >= 0; }
    const QString& path() const { return m_path; }

    void write(const char* data, std::size_t n) {
        if (n > BufferSize - m_used)
            flushAndWrite(data, n);
        else {
            std::memcpy(m_buf.get() + m_used, data, n);
            m_used += n;
        }
    }
    // Writes what is buffered and makes it durable on disk.
    void flush(bool sync = true);
    // Flushes (and with durable, waits until the data is on disk) and closes; the
    // file is closed even when flushing fails.
    void close(bool durable = true);
    // Closes without writing what is still buffered (after a failure).
    void abandon();

private:
    void flushAndWrite(const char* data, std::size_t n);
    void writeAll(const char* data, std::size_t n);
    [[noreturn]] void fail(const char* action, int err);

    int m_fd = -1;
    QString m_path;
    static constexpr std::size_t BufferSize = std::size_t{64} * 1024;
    std::size_t m_used = 0;
    std::unique_ptr<char[]> m_buf = std::make_unique_for_overwrite<char[]>(BufferSize);
};

} // namespace yoklama::platform
