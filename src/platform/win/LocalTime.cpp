#include "platform/LocalTime.h"

#include <windows.h>

namespace yoklama::platform {

std::tm localTimeNow() {
    // The system's own local time, with its time zone settings, not the C
    // library's reading of a TZ variable.
    SYSTEMTIME st{};
    GetLocalTime(&st);
    std::tm t{};
    t.tm_year = st.wYear - 1900;
    t.tm_mon = st.wMonth - 1;
    t.tm_mday = st.wDay;
    t.tm_hour = st.wHour;
    t.tm_min = st.wMinute;
    t.tm_sec = st.wSecond;
    t.tm_wday = st.wDayOfWeek;
    static constexpr int daysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int y = st.wYear;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    t.tm_yday = daysBefore[t.tm_mon] + t.tm_mday - 1 + (leap && t.tm_mon > 1 ? 1 : 0);
    t.tm_isdst = -1;
    return t;
}

} // namespace yoklama::platform
