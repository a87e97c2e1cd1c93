#pragma once

#include <ctime>
#include <memory>
#include <string>

namespace yoklama::platform {

// The computer's regional date and time settings, as its system gives them:
// texts in UTF-8.
class RegionalSettings {
public:
    virtual ~RegionalSettings() = default;
    // The date and the time separator of the system's settings, as they stand:
    // longer than one character, empty, a control character. What may stand in
    // a record line is the record line's rule, not the system's.
    virtual std::string dateSeparator() const = 0;
    virtual std::string timeSeparator() const = 0;
    // A calendar time in the short date format and in the long time format.
    virtual std::string shortDate(const std::tm& t) const = 0;
    virtual std::string longTime(const std::tm& t) const = 0;
};

// The settings of the computer. Off Windows: the time locale of the
// environment (LC_ALL, LC_TIME, LANG), its D_FMT and T_FMT.
std::unique_ptr<RegionalSettings> makeRegionalSettings();

} // namespace yoklama::platform
