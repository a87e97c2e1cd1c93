#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace yoklama {

// What a conversion input may be: a text file of records is small, and a file
// beyond these is no such file (a wrong choice, a binary file).
struct InputLimits {
    std::uint64_t fileBytes = 256ull << 20;
    std::size_t lineBytes = 64u << 10;
};

// A tab-separated text file, loaded whole and split into lines. Loading raises
// IoError when the file cannot be read and ConversionError when it is no text
// of records (too large, a NUL byte, a line beyond the limit); each message
// names the file. Nothing is written before a file is loaded, so a refused file
// leaves the data file as it was.
class TextInput {
public:
    explicit TextInput(const QString& path, const InputLimits& limits = {});
    TextInput(const TextInput&) = delete;
    TextInput& operator=(const TextInput&) = delete;

    const std::vector<std::string_view>& lines() const { return m_lines; }

private:
    std::string m_bytes;
    std::vector<std::string_view> m_lines; // into m_bytes
};

} // namespace yoklama
