#include "collect/OleDateTime.h"
#include "collect/RecordLine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>

namespace yoklama {
namespace {

std::string line(const FingerKeeperRecord& r, const DateTimeParts& t, const RegionalSeparators& s) {
    char out[MaxRecordLine];
    return std::string(out, formatRecordLineFK(out, r, t, s));
}

TEST(RecordLineFKTest, GoldenLines) {
    const DateTimeParts t{2021, 3, 5, 8, 7, 9, 0};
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
TEST(RecordLineFKTest, MatchesSnprintf) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::int32_t> any(std::numeric_limits<std::int32_t>::min(),
                                                    std::numeric_limits<std::int32_t>::max());
    const DateTimeParts t{1999, 12, 31, 23, 59, 59, 0};
    for (int i = 0; i < 2000; ++i) {
        const FingerKeeperRecord r{any(rng), any(rng), any(rng), any(rng)};
        char expected[160];
        std::snprintf(expected, sizeof expected, "%.3d,%.10d,%.1d,%s,%d,%d", r.siraNo, r.person, r.siraNo,
                      "1999/12/31,23:59:59", r.second, r.third);
        ASSERT_EQ(line(r, t, {}), expected);
    }
}

TEST(RegionalSeparatorsTest, OneCharacterAsItIsLongerFallsBackEmptyPrintsNothing) {
    const struct {
        const char *date, *time, *date2, *time2;
    } cases[] = {
        {".", ":", ".", ":"},     {"-", ".", "-", "."},  {"//", "::", "/", ":"}, {"", "", "", ""},
        {"年", "時", "年", "時"}, {". ", "h", "/", "h"}, {",", ",", "/", ":"},   {"\n", "\r", "/", ":"},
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
TEST(RegionalSeparatorsTest, NoSettingBreaksARecordLineOrAddsAField) {
    const char* const settings[] = {"\n", "\r", "\v", "\f", ","};
    const DateTimeParts t{2021, 3, 5, 8, 7, 9, 0};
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

// The library's dates are days + seconds / 86400 in binary floating point:
// splitting by truncation would print about half of all seconds one early.
TEST(OleDateTest, EverySecondOfADaySplitsBackToItself) {
    const std::int64_t day = oleDayNumber(2021, 3, 5);
    int truncatedWrong = 0;
    for (int s = 0; s < 86400; ++s) {
        const double date = static_cast<double>(day) + s / 86400.0;
        DateTimeParts t;
        ASSERT_TRUE(splitOleDate(date, t));
        ASSERT_EQ(t.year, 2021);
        ASSERT_EQ(t.month, 3);
        ASSERT_EQ(t.day, 5);
        ASSERT_EQ(t.hour * 3600 + t.minute * 60 + t.second, s) << s;
        ASSERT_EQ(t.millisecond, 0);
        truncatedWrong += static_cast<int>(std::floor((date - static_cast<double>(day)) * 86400.0)) != s;
    }
    EXPECT_GT(truncatedWrong, 1000) << "the fixture would not show the truncation fault";
}

TEST(OleDateTest, SplitsCalendarEdgesAndRoundsUpToTheNextDay) {
    const struct {
        double date;
        DateTimeParts expected;
    } cases[] = {
        {0.0, {1899, 12, 30, 0, 0, 0, 0}},
        {1.5, {1899, 12, 31, 12, 0, 0, 0}},
        {-1.25, {1899, 12, 29, 6, 0, 0, 0}},
        {36526.0, {2000, 1, 1, 0, 0, 0, 0}},
        {36585.0, {2000, 2, 29, 0, 0, 0, 0}},
        {2958465.0, {9999, 12, 31, 0, 0, 0, 0}},
        {44260.0 + 0.9999999999, {2021, 3, 6, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        DateTimeParts t;
        ASSERT_TRUE(splitOleDate(c.date, t)) << c.date;
        EXPECT_EQ(std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond),
                  std::tie(c.expected.year, c.expected.month, c.expected.day, c.expected.hour,
                           c.expected.minute, c.expected.second, c.expected.millisecond))
            << c.date;
    }
    DateTimeParts t;
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), 2958466.0, -693594.0, 1e300})
        EXPECT_FALSE(splitOleDate(bad, t)) << bad;
}

TEST(OleDateTest, LocalTimeToDateAndBack) {
    std::tm tm{};
    tm.tm_year = 121;
    tm.tm_mon = 10;
    tm.tm_mday = 10;
    tm.tm_hour = 8;
    tm.tm_min = 5;
    tm.tm_sec = 7;
    DateTimeParts t;
    ASSERT_TRUE(splitOleDate(toOleDate(tm), t));
    EXPECT_EQ(std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second),
              std::make_tuple(2021, 11, 10, 8, 5, 7));
}

TEST(OleDateTest, OnlyStampsAfterTheFirstInstantOf2000Count) {
    EXPECT_FALSE(laterThanYear2000({2000, 1, 1, 0, 0, 0, 0}));
    EXPECT_TRUE(laterThanYear2000({2000, 1, 1, 0, 0, 0, 1}));
    EXPECT_TRUE(laterThanYear2000({2000, 1, 1, 0, 0, 1, 0}));
    EXPECT_FALSE(laterThanYear2000({1999, 12, 31, 23, 59, 59, 999}));
    EXPECT_TRUE(laterThanYear2000({2000, 1, 2, 0, 0, 0, 0}));
}

} // namespace
} // namespace yoklama
