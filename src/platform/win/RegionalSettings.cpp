#include "platform/RegionalSettings.h"

#include "platform/win/WinText.h"

namespace yoklama::platform {
namespace {

std::string localeText(LCTYPE what) {
    wchar_t buf[128];
    const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, what, buf, static_cast<int>(std::size(buf)));
    return n > 1 ? win::utf8(std::wstring_view(buf, static_cast<std::size_t>(n - 1))) : std::string();
}

SYSTEMTIME systemTimeOf(const std::tm& t) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(t.tm_year + 1900);
    st.wMonth = static_cast<WORD>(t.tm_mon + 1);
    st.wDay = static_cast<WORD>(t.tm_mday);
    st.wDayOfWeek = static_cast<WORD>(t.tm_wday);
    st.wHour = static_cast<WORD>(t.tm_hour);
    st.wMinute = static_cast<WORD>(t.tm_min);
    st.wSecond = static_cast<WORD>(t.tm_sec);
    return st;
}

// The user's settings as Control Panel's regional options hold them: read
// each time, so a change there reaches the next record line.
class UserSettings final : public RegionalSettings {
public:
    std::string dateSeparator() const override { return localeText(LOCALE_SDATE); }
    std::string timeSeparator() const override { return localeText(LOCALE_STIME); }

    std::string shortDate(const std::tm& t) const override {
        const SYSTEMTIME st = systemTimeOf(t);
        wchar_t buf[128];
        const int n = GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buf,
                                      static_cast<int>(std::size(buf)), nullptr);
        return n > 1 ? win::utf8(std::wstring_view(buf, static_cast<std::size_t>(n - 1))) : std::string();
    }

    std::string longTime(const std::tm& t) const override {
        const SYSTEMTIME st = systemTimeOf(t);
        wchar_t buf[128];
        const int n =
            GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &st, nullptr, buf, static_cast<int>(std::size(buf)));
        return n > 1 ? win::utf8(std::wstring_view(buf, static_cast<std::size_t>(n - 1))) : std::string();
    }
};

} // namespace

std::unique_ptr<RegionalSettings> makeRegionalSettings() {
    return std::make_unique<UserSettings>();
}

} // namespace yoklama::platform
