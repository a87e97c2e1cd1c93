#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace yoklama::platform {

// A text file opened for appending with read-only sharing: others may read it
// while it is open, nobody else may open it for writing (this program included).
// Nothing is buffered here: every append is in the operating system's hands
// when it returns, so a record whose line was appended survives the death of
// this process. Every failure raises IoError naming the file and the system's
// reason.
class SharedAppendFile {
public:
    SharedAppendFile();
    ~SharedAppendFile();
    SharedAppendFile(const SharedAppendFile&) = delete;
    SharedAppendFile& operator=(const SharedAppendFile&) = delete;

    // Opens the file at its end, creating it empty when it does not exist. Never
    // blocks: a FIFO, a socket or a folder is refused at once. A file whose last
    // line was left unfinished (by a crash or another program) gets a line end
    // first, so that nothing appended here runs on from it.
    void open(const std::filesystem::path& path);
    bool isOpen() const;
    const std::filesystem::path& path() const;

    // Appends the bytes, all or nothing: when the system takes only part of them
    // the file is cut back to its length before the call.
    void append(const char* data, std::size_t n);
    // Takes back the last n bytes appended, when a file that must hold the same
    // lines refused them. False when the system would not cut the file.
    bool withdraw(std::size_t n) noexcept;
    // Waits until what was appended is on disk, together with the file's entry
    // in its folder when this open created it.
    void sync();
    // Closes the file; raises when the system reports a failure.
    void close();
    // Closes without raising (after a failure).
    void abandon();

private:
    [[noreturn]] void fail(const char* action, int err);
    void cutBack();

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace yoklama::platform
