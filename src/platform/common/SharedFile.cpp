#include "platform/SharedFile.h"

namespace yoklama::platform {

// What is the same on every platform: the bookkeeping and the line-end rule.
// Each platform's SharedFile.cpp opens, reads, writes and cuts the file.

bool SharedAppendFile::createdByOpen() const {
    return m_createdNow;
}

const std::filesystem::path& SharedAppendFile::path() const {
    return m_path;
}

void SharedAppendFile::open(const std::filesystem::path& path, LastLine lastLine) {
    abandon();
    m_path = path;
    m_createdNow = false;
    openFile();
    if (lastLine == LastLine::End) {
        try {
            endLastLine();
        } catch (...) {
            abandon();
            throw;
        }
    }
}

std::int64_t SharedAppendFile::size() const {
    return m_size;
}

bool SharedAppendFile::readable() const {
    return isOpen() && m_readable;
}

bool SharedAppendFile::endLastLine() {
    if (m_size == 0 || !readable())
        return false;
    // A last line without its line end would swallow the next line appended.
    const char last = readTail(1)[0];
    if (last == '\n')
        return false;
    if (last == '\r')
        append("\n", 1);
    else
        append("\r\n", 2);
    return true;
}

} // namespace yoklama::platform
