#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace yoklama {

// A spreadsheet row as a data-file line: "%.3d,%.6d,%.2d,%s" with the terminal
// number, the person number, the terminal number again (read a second time)
// and the text of the row's date-time cell. The first three fields are as wide
// as those of a collected line, never cut.
std::string formatRecordLineSheet(std::int32_t terminal, std::int32_t person, std::int32_t terminalAgain,
                                  std::string_view dateTime);

// A text-file line as a data-file line: the terminal text left-padded with "0"
// to 3 characters, the person text to 6, the literal ",00," and the date-time
// text. Longer texts stay whole; every byte is copied as it is.
std::string formatRecordLineTab(std::string_view terminal, std::string_view person,
                                std::string_view dateTime);
// The same two lines into a buffer the caller keeps, so that a long input
// formats its lines without allocating one each.
void formatRecordLineSheet(std::string& line, std::int32_t terminal, std::int32_t person,
                           std::int32_t terminalAgain, std::string_view dateTime);
void formatRecordLineTab(std::string& line, std::string_view terminal, std::string_view person,
                         std::string_view dateTime);

// Fields 2, 3 and 7 of a tab-separated line; a field the line does not reach is
// empty.
struct TabFields {
    std::string_view terminal;
    std::string_view person;
    std::string_view dateTime;
};
TabFields splitTabLine(std::string_view line);

// The lines of a text: each ends at CR LF, LF or CR; a line end at the very end
// adds no empty line.
std::vector<std::string_view> splitLines(std::string_view text);

} // namespace yoklama
