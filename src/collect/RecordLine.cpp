#include "collect/RecordLine.h"

#include "platform/OleDateTime.h"

#include <cstring>

namespace yoklama {
namespace {

std::size_t formatNine(char* out, const RecordValues& v, int personDigits, int thirdDigits) {
    char* p = out;
    p = appendPadded(p, v[0], 3);
    *p++ = ',';
    p = appendPadded(p, v[1], personDigits);
    *p++ = ',';
    p = appendPadded(p, v[2], thirdDigits);
    *p++ = ',';
    p = appendPadded(p, v[3], 4);
    *p++ = '/';
    p = appendPadded(p, v[4], 2);
    *p++ = '/';
    p = appendPadded(p, v[5], 2);
    *p++ = ',';
    p = appendPadded(p, v[6], 2);
    *p++ = ':';
    p = appendPadded(p, v[7], 2);
    *p++ = ':';
    p = appendPadded(p, v[8], 2);
    return static_cast<std::size_t>(p - out);
}

} // namespace

std::size_t formatRecordLine6(char* out, const RecordValues& v) {
    return formatNine(out, v, 6, 2);
}

std::size_t formatRecordLine10(char* out, const RecordValues& v) {
    return formatNine(out, v, 10, 1);
}

namespace {

// Exactly one whole UTF-8 character, and not a control character: a line
// break between two numbers would cut the record into two lines of the files.
bool isOneCharacterSeparator(std::string_view s) {
    if (s.empty() || static_cast<unsigned char>(s[0]) < 0x20 || s[0] == 0x7F)
        return false;
    std::size_t characters = 0;
    for (unsigned char c : s)
        characters += (c & 0xC0) != 0x80;
    return characters == 1;
}

std::string separatorRule(std::string_view setting, const char* fallback) {
    if (setting.empty())
        return {};
    // A comma is the line's own field separator: as a date or time separator it
    // would add fields that payroll reads as others.
    if (setting == "," || !isOneCharacterSeparator(setting))
        return fallback;
    return std::string(setting);
}

char* appendText(char* p, const std::string& s) {
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

} // namespace

RegionalSeparators RegionalSeparators::fromSettings(std::string_view dateSetting,
                                                    std::string_view timeSetting) {
    RegionalSeparators s;
    s.date = separatorRule(dateSetting, "/");
    s.time = separatorRule(timeSetting, ":");
    return s;
}

std::size_t formatRecordLineFK(char* out, const FingerKeeperRecord& r, const platform::DateTimeParts& when,
                               const RegionalSeparators& sep) {
    char* p = out;
    p = appendPadded(p, r.siraNo, 3);
    *p++ = ',';
    p = appendPadded(p, r.person, 10);
    *p++ = ',';
    p = appendPadded(p, r.siraNo, 1);
    *p++ = ',';
    p = appendPadded(p, when.year, 4);
    p = appendText(p, sep.date);
    p = appendPadded(p, when.month, 2);
    p = appendText(p, sep.date);
    p = appendPadded(p, when.day, 2);
    *p++ = ',';
    p = appendPadded(p, when.hour, 2);
    p = appendText(p, sep.time);
    p = appendPadded(p, when.minute, 2);
    p = appendText(p, sep.time);
    p = appendPadded(p, when.second, 2);
    *p++ = ',';
    p = appendPadded(p, r.second, 1);
    *p++ = ',';
    p = appendPadded(p, r.third, 1);
    return static_cast<std::size_t>(p - out);
}

} // namespace yoklama
