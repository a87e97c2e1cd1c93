#include "platform/OleDateTime.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <gtest/gtest.h>
#include <limits>
#include <tuple>

namespace yoklama::platform {
namespace {

// The library's dates are days + seconds / 86400 in binary floating point:
// splitting by truncation would print about half of all seconds one early.
TEST(OleDateTimeTest, EverySecondOfADaySplitsBackToItself) {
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

TEST(OleDateTimeTest, SplitsCalendarEdgesAndRoundsUpToTheNextDay) {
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

TEST(OleDateTimeTest, LocalTimeToDateAndBack) {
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

} // namespace
} // namespace yoklama::platform
