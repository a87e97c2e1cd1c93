/*
 * Converts between calendar dates and automation day numbers through an integer day count from
 * 1970-01-01. daysFromCivil and civilFromDays are inverses on that count, and Epoch shifts it to
 * the automation base. Splitting adds Epoch and building subtracts it, so both directions must
 * share this one value.
 */
#include "platform/OleDateTime.h"

#include <cmath>

namespace yoklama::platform {
namespace {

constexpr std::int64_t MsPerDay = 86'400'000;
// 0001-01-01 and 9999-12-31 as days since 1899-12-30.
constexpr double FirstDay = -693593.0;
constexpr double LastDay = 2958465.0;

std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    // Rounds down for negative years too, which keeps yoe within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Years run from March, so a leap day falls last: 1 March gives 0, 30 December gives 275 + 30
    // - 1 = 304.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing; the era's last day, 146096, becomes 145999 and
    // stays in year 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

const std::int64_t Epoch = daysFromCivil(1899, 12, 30);

} // namespace

std::int64_t oleDayNumber(int year, int month, int day) {
    return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - Epoch;
}

// Leaves out untouched when it returns false.
bool splitOleDate(double date, DateTimeParts& out) {
    if (!std::isfinite(date) || date < FirstDay || date >= LastDay + 1.0)
        return false;
    const double whole = std::trunc(date);
    auto days = static_cast<std::int64_t>(whole);
    auto ms = static_cast<std::int64_t>(std::llround(std::fabs(date - whole) * MsPerDay));
    // 0.999999999 rounds to 86400000 ms, which becomes day 1 at 00:00.
    if (ms >= MsPerDay) { // rounded up to the next midnight
        ms -= MsPerDay;
        ++days;
    }
    int y = 0, m = 0, d = 0;
    civilFromDays(days + Epoch, y, m, d);
    // Rounding up late on 9999-12-31 can carry into year 10000.
    if (y < 1 || y > 9999)
        return false;
    out.year = y;
    out.month = m;
    out.day = d;
    out.hour = static_cast<int>(ms / 3'600'000);
    out.minute = static_cast<int>(ms / 60'000 % 60);
    out.second = static_cast<int>(ms / 1000 % 60);
    out.millisecond = static_cast<int>(ms % 1000);
    return true;
}

// 1899-12-29 06:00 is day -1 with fraction 0.25, stored as -1.25.
double toOleDate(const DateTimeParts& t) {
    const auto days = static_cast<double>(oleDayNumber(t.year, t.month, t.day));
    const double fraction = ((t.hour * 60.0 + t.minute) * 60.0 + t.second + t.millisecond / 1000.0) / 86400.0;
    // Before the epoch the fraction still runs forward from that day's midnight.
    return days >= 0 ? days + fraction : days - fraction;
}

double toOleDate(const std::tm& local) {
    DateTimeParts t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec > 59 ? 59 : local.tm_sec; // a leap second is no time of day here
    return toOleDate(t);
}

} // namespace yoklama::platform
