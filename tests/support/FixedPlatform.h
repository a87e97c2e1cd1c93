#pragma once

#include "platform/DebugOutput.h"
#include "platform/RegionalSettings.h"

#include <string>
#include <vector>

namespace yoklama::test {

// Regional settings fixed by the test; dates and times in the C library's "%x"
// and "%X" of the C locale unless patterns are given.
class FixedRegionalSettings : public platform::RegionalSettings {
public:
    std::string date = "/";
    std::string time = ":";
    std::string datePattern = "%m/%d/%y";
    std::string timePattern = "%H:%M:%S";

    std::string dateSeparator() const override { return date; }
    std::string timeSeparator() const override { return time; }
    std::string shortDate(const std::tm& t) const override { return format(datePattern, t); }
    std::string longTime(const std::tm& t) const override { return format(timePattern, t); }

private:
    static std::string format(const std::string& pattern, const std::tm& t) {
        char buf[128];
        return std::string(buf, std::strftime(buf, sizeof buf, pattern.c_str(), &t));
    }
};

// A debugger output that keeps every line.
class RecordingTrace : public platform::DebugOutput {
public:
    std::vector<std::string> lines;
    void write(std::string_view line) override { lines.emplace_back(line); }
};

} // namespace yoklama::test
