#pragma once

#include <cstdint>
#include <ctime>

namespace yoklama::platform {

// A calendar date and time of day to the millisecond.
struct DateTimeParts {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Splits an automation date (days since 1899-12-30, the time of day as the
// fraction; for days before that one the fraction still counts forward from
// midnight) the way the terminal makers' software does: the time of day is
// rounded to the nearest millisecond first, so 08:07:09 stored as
// 0.33832...9999 stays 08:07:09. False for a value that is no date of the
// years 1 to 9999 (NaN, infinity, out of range).
bool splitOleDate(double date, DateTimeParts& out);

// Days since 1899-12-30 of a calendar date (proleptic Gregorian), and the
// automation date of a date and time.
std::int64_t oleDayNumber(int year, int month, int day);
double toOleDate(const DateTimeParts& t);

// The automation date of a local calendar time (tm_year from 1900, tm_mon from 0).
double toOleDate(const std::tm& local);

} // namespace yoklama::platform
