#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace yoklama {

// The nine values of a record line, in the order the line shows them.
using RecordValues = std::array<std::int32_t, 9>;

// Room for the longest line of either layout (nine 11-character numbers and
// eight separators) and its CR LF.
inline constexpr std::size_t MaxRecordLine = 128;

// Appends value as printf's "%.<precision>d" does: at least precision digits,
// zero-padded on the left, never truncated, the minus sign before the padding.
inline char* appendPadded(char* out, std::int32_t value, int precision) {
    std::uint32_t u = static_cast<std::uint32_t>(value);
    if (value < 0) {
        *out++ = '-';
        u = 0u - u;
    }
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    for (int i = n; i < precision; ++i)
        *out++ = '0';
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

// "%.3d,%.6d,%.2d,%.4d/%.2d/%.2d,%.2d:%.2d:%.2d"; returns the line's length.
std::size_t formatRecordLine6(char* out, const RecordValues& v);
// "%.3d,%.10d,%d,%.4d/%.2d/%.2d,%.2d:%.2d:%.2d"; returns the line's length.
std::size_t formatRecordLine10(char* out, const RecordValues& v);

namespace platform {
struct DateTimeParts;
}

// The separators of a Finger Keeper line's date and time, from the computer's
// regional settings: a one-character setting is used as it is, a longer one, a
// control character or a comma (the line's field separator) falls back to "/"
// and ":", an empty one prints nothing.
struct RegionalSeparators {
    std::string date = "/";
    std::string time = ":";

    static RegionalSeparators fromSettings(std::string_view dateSetting, std::string_view timeSetting);
};

// The six values of a Finger Keeper line.
struct FingerKeeperRecord {
    std::int32_t siraNo = 0;
    std::int32_t person = 0;
    std::int32_t second = 0; // the record's second value
    std::int32_t third = 0;  // the record's third value
};

// "%.3d,%.10d,%.1d,%s,%d,%d" with the date-time rendered as
// "yyyy/mm/dd,hh:nn:ss" in the regional separators; returns the line's length.
std::size_t formatRecordLineFK(char* out, const FingerKeeperRecord& r, const platform::DateTimeParts& when,
                               const RegionalSeparators& sep);

} // namespace yoklama
