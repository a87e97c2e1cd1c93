#pragma once

#include <QByteArray>
#include <cstdio>

namespace yoklama::test {

// A stream that stands in for standard output or standard error of an
// in-process run; text() gives what was written to it.
class CapturedFile {
public:
    CapturedFile() : m_file(std::tmpfile()) {}
    ~CapturedFile() {
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    CapturedFile(const CapturedFile&) = delete;
    CapturedFile& operator=(const CapturedFile&) = delete;

    std::FILE* file() const { return m_file; }
    QByteArray text() const {
        std::fflush(m_file);
        const long end = std::ftell(m_file);
        QByteArray out(end, '\0');
        std::rewind(m_file);
        const std::size_t got = std::fread(out.data(), 1, static_cast<std::size_t>(end), m_file);
        out.resize(static_cast<qsizetype>(got));
        std::fseek(m_file, 0, SEEK_END);
        return out;
    }

private:
    std::FILE* m_file;
};

} // namespace yoklama::test
