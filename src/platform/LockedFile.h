#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace yoklama::platform {

// A small file of the program's own that several processes update in turn:
// each holds an exclusive lock on it for one update, and its bytes are read
// and written in place. Nothing is renamed or created afresh for an update, so
// an update that fits the space the file already takes needs no free space on
// the disk. Every failure raises IoError naming the file and the system's
// reason.
class LockedFile {
public:
    LockedFile();
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // Opens the file for reading and writing, created empty when missing (and
    // create is set; otherwise a missing file raises), and waits up to waitMs
    // for its exclusive lock; created tells whether this open made it.
    void open(const std::filesystem::path& path, bool create, int waitMs);
    bool isOpen() const;
    bool created() const { return m_created; }
    const std::filesystem::path& path() const { return m_path; }
    std::int64_t size() const;
    // n bytes from offset, fewer when the file ends before.
    std::string readAt(std::int64_t offset, std::size_t n);
    // Writes all of the bytes at offset, extending the file when they reach
    // past its end.
    void writeAt(std::int64_t offset, const char* data, std::size_t n);
    // Waits until what was written is on disk, with the file's folder entry
    // when this open created it.
    void sync();
    // Releases the lock and closes the file without raising.
    void close() noexcept;

private:
    [[noreturn]] void fail(const char* action, int err);

    std::filesystem::path m_path;
    bool m_created = false;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace yoklama::platform
