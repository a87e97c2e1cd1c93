#include "convert/VariantText.h"

#include "platform/Errors.h"
#include "platform/OleDateTime.h"
#include "platform/RegionalSettings.h"

#include <charconv>
#include <cmath>
#include <ctime>

namespace yoklama {
namespace {

using platform::OleVariant;

// Up to 15 significant digits, trailing zeros dropped, an exponent only for
// very large or very small numbers; from_chars's counterpart, so the process
// locale (which the toolkit sets from the environment) never decides the
// decimal point.
std::string generalNumber(double x) {
    if (x == 0) // also -0
        return "0";
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 15);
    std::string s(buf, ec == std::errc() ? end : buf);
    for (char& c : s) {
        if (c == 'e')
            c = 'E';
    }
    return s;
}

std::tm calendarTime(double oleDate) {
    // Rounded to the second first, as automation shows a date: 08:07:09.6 is
    // 08:07:10.
    const double whole = std::trunc(oleDate);
    const double seconds = std::nearbyint(std::fabs(oleDate - whole) * 86400.0);
    const double rounded = std::signbit(oleDate) ? whole - seconds / 86400.0 : whole + seconds / 86400.0;
    platform::DateTimeParts p;
    if (!platform::splitOleDate(rounded, p))
        throw DispatchError("Tarih değeri geçerli bir tarih değil");
    std::tm t{};
    t.tm_year = p.year - 1900;
    t.tm_mon = p.month - 1;
    t.tm_mday = p.day;
    t.tm_hour = p.hour;
    t.tm_min = p.minute;
    t.tm_sec = p.second;
    const std::int64_t day = platform::oleDayNumber(p.year, p.month, p.day);
    // Day 0, 30 December 1899, was a Saturday.
    t.tm_wday = static_cast<int>(((day % 7) + 7 + 6) % 7);
    t.tm_yday = static_cast<int>(day - platform::oleDayNumber(p.year, 1, 1));
    t.tm_isdst = -1;
    return t;
}

// A date cell's text ends up as the last field of a data-file line: a comma
// from the computer's date or time format would add fields there, so it falls
// back to "/" and ":", as a regional separator of a collected line does.
std::string withoutCommas(std::string text, char fallback) {
    for (char& c : text) {
        if (c == ',')
            c = fallback;
    }
    return text;
}

} // namespace

OleVariant textVariant(std::string_view utf8) {
    return OleVariant(std::string(utf8));
}

std::string variantText(const OleVariant& v, const platform::RegionalSettings& regional) {
    if (v.isEmpty())
        return {};
    if (auto s = v.get<std::string>())
        return *s;
    if (auto i = v.get<std::int32_t>())
        return std::to_string(*i);
    if (auto d = v.get<double>())
        return generalNumber(*d);
    if (auto d = v.get<platform::OleDate>()) {
        const std::tm t = calendarTime(d->days);
        return withoutCommas(regional.shortDate(t), '/') + ' ' + withoutCommas(regional.longTime(t), ':');
    }
    if (auto b = v.get<platform::VariantBool>())
        return *b ? "True" : "False";
    if (auto r = v.get<std::int32_t*>())
        return std::to_string(**r);
    if (auto r = v.get<OleVariant*>())
        return variantText(**r, regional);
    throw DispatchError("Değişken metne dönüştürülemiyor");
}

std::int32_t textToInt32(std::string_view utf8) {
    std::string_view s = utf8;
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Counted in 64 bits, so that -2147483648 fits and one digit more does not.
    std::int64_t value = 0;
    constexpr std::int64_t limit = std::int64_t{1} << 31;
    bool fits = !s.empty();
    for (const char c : s) {
        if (c < '0' || c > '9' || value > limit) {
            fits = false;
            break;
        }
        value = value * 10 + (c - '0');
    }
    if (fits && (negative ? value <= limit : value < limit))
        return static_cast<std::int32_t>(negative ? -value : value);
    throw ConversionError("'" + std::string(utf8) + "' geçerli bir tamsayı değil");
}

} // namespace yoklama
