#include "cli/ProgressLine.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace yoklama {
namespace {

bool continuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Columns of UTF-8 text on a terminal: one a character, as Turkish letters are.
std::size_t columns(const std::string& s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return !continuationByte(c); }));
}

std::string firstColumns(const std::string& s, std::size_t n) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!continuationByte(s[i]) && seen++ == n)
            return s.substr(0, i);
    }
    return s;
}

} // namespace

ProgressLine::ProgressLine(std::FILE* stream, Now now) : m_stream(stream), m_now(std::move(now)) {}

std::string ProgressLine::groupDigits(std::int64_t n) {
    // Nothing counted here is below zero.
    std::string digits = std::to_string(std::max<std::int64_t>(n, 0));
    for (std::size_t i = digits.size(); i > 3; i -= 3)
        digits.insert(i - 3, 1, '.');
    return digits;
}

std::string ProgressLine::text(const std::string& label, std::int64_t records, std::int64_t count,
                               bool countComes, Clock::duration elapsed) {
    std::string s = "  " + label + ": " + groupDigits(records);
    // Of new records only some of what the terminal holds come.
    if (count > 0 && records <= count)
        s += (countComes ? " / " : " / en çok ") + groupDigits(count);
    s += " kayıt";
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    if (records > 0 && ms > 0) {
        const std::string perSecond =
            groupDigits(std::llround(static_cast<double>(records) * 1000.0 / static_cast<double>(ms)));
        // The count matters more than the rate when the label is long.
        for (const std::string& rate : {", " + perSecond + " kayıt/sn", ", " + perSecond + "/sn"}) {
            if (columns(s) + columns(rate) <= MaxColumns) {
                s += rate;
                break;
            }
        }
    }
    return firstColumns(s, MaxColumns);
}

void ProgressLine::begin(const std::string& label) {
    m_label = label;
    m_begun = true;
    m_records = 0;
    m_count = -1;
    m_countComes = false;
    m_start = m_drawn = m_now();
}

void ProgressLine::relabel(const std::string& label) {
    m_label = label;
    if (m_begun && m_records > 0)
        draw(m_now());
}

void ProgressLine::setCount(std::int64_t count, bool whatComes) {
    m_count = count;
    m_countComes = whatComes;
    if (m_begun && count > 0)
        draw(m_now());
}

void ProgressLine::look() {
    if (!m_begun)
        return;
    const Clock::time_point now = m_now();
    if (now - m_drawn >= RedrawEvery)
        draw(now);
}

// Spaces rather than an escape sequence clear what was shown: a Windows
// console takes escape sequences only once told to, and spaces work on every
// terminal.
void ProgressLine::draw(Clock::time_point now) {
    m_drawn = now;
    const std::string line = text(m_label, m_records, m_count, m_countComes, now - m_start);
    const std::size_t shown = columns(line);
    std::string out = "\r" + line;
    if (shown < m_shownColumns)
        out.append(m_shownColumns - shown, ' ');
    m_shownColumns = std::max(shown, m_shownColumns);
    std::fwrite(out.data(), 1, out.size(), m_stream);
    std::fflush(m_stream);
}

void ProgressLine::clear() {
    if (m_shownColumns == 0)
        return;
    std::string out = "\r";
    out.append(m_shownColumns, ' ');
    out += '\r';
    m_shownColumns = 0;
    std::fwrite(out.data(), 1, out.size(), m_stream);
    std::fflush(m_stream);
}

void ProgressLine::end() {
    clear();
    m_begun = false;
    m_records = 0;
    m_count = -1;
}

} // namespace yoklama
