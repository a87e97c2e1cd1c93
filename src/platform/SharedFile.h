#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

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

    // What open does with a last line left unfinished (by a crash or another
    // program).
    enum class LastLine {
        End,  // it gets a line end first, so that nothing appended runs on from it
        Keep, // it stays as it is, for a caller that compares it with another file
    };

    // Opens the file at its end, creating it empty when it does not exist. Only a
    // regular file is taken: a device swallows or refuses lines as no file does,
    // and a FIFO, a socket or a folder is refused at once too, without blocking.
    void open(const std::filesystem::path& path, LastLine lastLine = LastLine::End);
    bool isOpen() const;
    // Whether the last open created the file (it was not there before).
    bool createdByOpen() const;
    const std::filesystem::path& path() const;

    // Why the file at path can take no appended lines (it exists and is no
    // regular file: "normal bir dosya değil (karakter aygıtı)"), or empty when it
    // can or does not exist yet. Links are followed.
    static std::string refusal(const std::filesystem::path& path);

    // The file's length.
    std::int64_t size() const;
    // Whether the file could be opened for reading too; one we may only write is
    // taken as it is.
    bool readable() const;
    // Its last n bytes, fewer when it is shorter.
    std::string readTail(std::size_t n);
    // n bytes from offset, fewer when the file ends before.
    std::string readAt(std::int64_t offset, std::size_t n);
    // Cuts the file back to length (not beyond its end): an unfinished line of
    // an earlier run that no other file holds whole.
    void cutTo(std::int64_t length);
    // Gives an unfinished last line its line end, as open does by default;
    // returns whether it had to.
    bool endLastLine();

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
    // The platform's part of open(): the file at m_path opened at its end and
    // kept from other writers, or IoError.
    void openFile();

    // What every platform keeps of the file; the rest is the platform's Impl.
    std::filesystem::path m_path;
    bool m_readable = false;   // opened for reading too
    bool m_createdNow = false; // this open created the file
    std::int64_t m_size = 0;   // length of the file after the last whole append
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace yoklama::platform
