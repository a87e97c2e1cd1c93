#include "collect/RecordLine.h"
#include "platform/OleDateTime.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>

namespace yoklama {
namespace {

std::string line(const FingerKeeperRecord& r, const platform::DateTimeParts& t, const RegionalSeparators& s) {
    char out[MaxRecordLine];
    return std::string(out, formatRecordLineFK(out, r, t, s));
}

TEST(FingerKeeperLineTest, GoldenLines) {
    const platform::DateTimeParts t{2021, 3, 5, 8, 7, 9, 0};
    const struct {
        FingerKeeperRecord r;
        RegionalSeparators sep;
        const char* expected;
    } cases[] = {
        {{1, 4711, 2, 1}, {"/", ":"}, "001,0000004711,1,2021/03/05,08:07:09,2,1"},
        {{1, 4711, 2, 1}, {".", ":"}, "001,0000004711,1,2021.03.05,08:07:09,2,1"},
        {{1, 4711, 2, 1}, {"-", "."}, "001,0000004711,1,2021-03-05,08.07.09,2,1"},
        {{1, 4711, 2, 1}, {"", ""}, "001,0000004711,1,20210305,080709,2,1"},
        // The sequence number is padded to three digits first and printed plainly third.
        {{1234, 1, 0, 0}, {"/", ":"}, "1234,0000000001,1234,2021/03/05,08:07:09,0,0"},
        {{-1, -5, -7, -2147483647 - 1}, {"/", ":"}, "-001,-0000000005,-1,2021/03/05,08:07:09,-7,-2147483648"},
        {{7, 2147483647, 15, 0}, {"/", ":"}, "007,2147483647,7,2021/03/05,08:07:09,15,0"},
        // A whole UTF-8 character is one separator.
        {{1, 1, 0, 0}, {"·", "ː"}, "001,0000000001,1,2021·03·05,08ː07ː09,0,0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(line(c.r, t, c.sep), c.expected);
}

// The numbers agree with printf's conversions over random values.
TEST(FingerKeeperLineTest, MatchesSnprintf) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::int32_t> any(std::numeric_limits<std::int32_t>::min(),
                                                    std::numeric_limits<std::int32_t>::max());
    const platform::DateTimeParts t{1999, 12, 31, 23, 59, 59, 0};
    for (int i = 0; i < 2000; ++i) {
        const FingerKeeperRecord r{any(rng), any(rng), any(rng), any(rng)};
        char expected[160];
        std::snprintf(expected, sizeof expected, "%.3d,%.10d,%.1d,%s,%d,%d", r.siraNo, r.person, r.siraNo,
                      "1999/12/31,23:59:59", r.second, r.third);
        ASSERT_EQ(line(r, t, {}), expected);
    }
}

TEST(FingerKeeperLineTest, SeparatorOfOneCharacterAsItIsLongerFallsBackEmptyPrintsNothing) {
    const struct {
        const char *date, *time, *date2, *time2;
    } cases[] = {
        {".", ":", ".", ":"},     {"-", ".", "-", "."},      {"//", "::", "/", ":"}, {"", "", "", ""},
        {"年", "時", "年", "時"}, {". ", "h", "/", "h"},     {",", ",", "/", ":"},   {"\n", "\r", "/", ":"},
        {"\t", "\x7F", "/", ":"}, {"\r\n", " - ", "/", ":"},
    };
    for (const auto& c : cases) {
        const RegionalSeparators s = RegionalSeparators::fromSettings(c.date, c.time);
        EXPECT_EQ(s.date, c.date2) << c.date;
        EXPECT_EQ(s.time, c.time2) << c.time;
    }
}

// A regional separator is taken as it is when it is one character long; a line
// break there would cut every record into several lines of the record files,
// and a comma (say, a date format of "%d,%m,%Y") would add fields to the line.
TEST(FingerKeeperLineTest, NoSeparatorSettingBreaksTheLineOrAddsAField) {
    const char* const settings[] = {"\n", "\r", "\v", "\f", ",", "\r\n", "\n/", "\t", "\x7F"};
    const platform::DateTimeParts t{2021, 3, 5, 8, 7, 9, 0};
    for (const char* date : settings) {
        for (const char* time : {date, ":"}) {
            const std::string l = line({1, 4711, 2, 1}, t, RegionalSeparators::fromSettings(date, time));
            EXPECT_EQ(l.find_first_of("\r\n\v\f"), std::string::npos) << l;
            // Six values, the fourth the date and time joined by a comma.
            EXPECT_EQ(std::count(l.begin(), l.end(), ','), 6) << l;
        }
        const std::string l = line({1, 4711, 2, 1}, t, RegionalSeparators::fromSettings("/", date));
        EXPECT_EQ(std::count(l.begin(), l.end(), ','), 6) << l;
    }
}

} // namespace
} // namespace yoklama
