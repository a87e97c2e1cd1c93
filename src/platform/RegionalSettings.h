#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <string_view>

namespace yoklama::platform {

// The computer's regional date and time settings, as its system gives them:
// texts in UTF-8.
class RegionalSettings {
public:
    virtual ~RegionalSettings() = default;
    // The date and the time separator of the system's settings. A caller applies
    // its own rule to a separator longer than one character or an empty one.
    virtual std::string dateSeparator() const = 0;
    virtual std::string timeSeparator() const = 0;
    // A calendar time in the short date format and in the long time format.
    virtual std::string shortDate(const std::tm& t) const = 0;
    virtual std::string longTime(const std::tm& t) const = 0;
};

// Whether a separator setting can stand between two numbers of a line as it
// is: exactly one whole UTF-8 character, and not a control character (a line
// break there would cut the line).
inline bool isOneCharacterSeparator(std::string_view s) {
    if (s.empty() || static_cast<unsigned char>(s[0]) < 0x20 || s[0] == 0x7F)
        return false;
    std::size_t characters = 0;
    for (unsigned char c : s)
        characters += (c & 0xC0) != 0x80;
    return characters == 1;
}

// The settings of the computer. Off Windows: the time locale of the
// environment (LC_ALL, LC_TIME, LANG), its D_FMT and T_FMT.
std::unique_ptr<RegionalSettings> makeRegionalSettings();

} // namespace yoklama::platform
