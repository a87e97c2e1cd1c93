/*
 * Builds the comma-separated lines of the data file from spreadsheet values or from tab-separated
 * text. For text, splitLines cuts the whole input into lines, splitTabLine picks three fields out
 * of one line, and the Tab formatter joins them. Both splitters return views into their input, so
 * that text must outlive the results.
 */
#include "convert/ConversionLines.h"

#include "collect/RecordLine.h"

namespace yoklama {
namespace {

// Characters of a text in the system code page (UTF-8 here): every byte that
// does not continue a sequence starts one.
std::size_t characters(std::string_view s) {
    std::size_t n = 0;
    for (const char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The width counts characters, not bytes: "42" at width 6 gets four zeros, and a two-character
// text that takes three bytes still gets one zero at width 3.
void appendZeroPadded(std::string& out, std::string_view text, std::size_t width) {
    for (std::size_t n = characters(text); n < width; ++n)
        out += '0';
    out += text;
}

} // namespace

void formatRecordLineSheet(std::string& line, std::int32_t terminal, std::int32_t person,
                           std::int32_t terminalAgain, std::string_view dateTime) {
    // Three 32-bit numbers of at most 11 characters each, sign included, and three commas need 36
    // bytes.
    char head[40];
    char* p = head;
    p = appendPadded(p, terminal, 3);
    *p++ = ',';
    p = appendPadded(p, person, 6);
    *p++ = ',';
    p = appendPadded(p, terminalAgain, 2);
    *p++ = ',';
    // Replaces what the caller's buffer held, so dateTime must not be a view into line.
    line.assign(head, p);
    line += dateTime;
}

std::string formatRecordLineSheet(std::int32_t terminal, std::int32_t person, std::int32_t terminalAgain,
                                  std::string_view dateTime) {
    std::string line;
    formatRecordLineSheet(line, terminal, person, terminalAgain, dateTime);
    return line;
}

void formatRecordLineTab(std::string& line, std::string_view terminal, std::string_view person,
                         std::string_view dateTime) {
    line.clear();
    appendZeroPadded(line, terminal, 3);
    line += ',';
    appendZeroPadded(line, person, 6);
    line += ",00,";
    line += dateTime;
}

std::string formatRecordLineTab(std::string_view terminal, std::string_view person,
                                std::string_view dateTime) {
    std::string line;
    formatRecordLineTab(line, terminal, person, dateTime);
    return line;
}

TabFields splitTabLine(std::string_view line) {
    // Field n (from 1) is the text after the (n-1)-th TAB.
    TabFields f;
    std::size_t field = 1;
    std::size_t start = 0;
    // Runs one step past the last character, so that a final field with no TAB after it is closed
    // too.
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line[i] != '\t')
            continue;
        const std::string_view text = line.substr(start, i - start);
        if (field == 2)
            f.terminal = text;
        else if (field == 3)
            f.person = text;
        else if (field == 7) {
            f.dateTime = text;
            break;
        }
        ++field;
        start = i + 1;
    }
    return f;
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        while (i < text.size() && text[i] != '\r' && text[i] != '\n')
            ++i;
        lines.push_back(text.substr(start, i - start));
        // CR is tested before LF so that the pair counts as one line end: "a", CR LF, CR LF, "b"
        // gives "a", an empty line and "b".
        if (i < text.size() && text[i] == '\r')
            ++i;
        if (i < text.size() && text[i] == '\n')
            ++i;
    }
    return lines;
}

} // namespace yoklama
