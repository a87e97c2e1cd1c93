#include "platform/RegionalSettings.h"
#include "WindowsPlatform.h"
#include "contract/RegionalSettingsContract.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <windows.h>

namespace yoklama::contract {
// The values follow the user's locale; the case below is what the user may
// set beyond it in the regional options.
INSTANTIATE_TYPED_TEST_SUITE_P(RegionalSettingsContract, RegionalSettingsContract, test::WindowsPlatform);
} // namespace yoklama::contract

namespace yoklama::platform {
namespace {

std::wstring userSetting(LCTYPE what) {
    wchar_t buf[128];
    const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, what, buf, static_cast<int>(std::size(buf)));
    return n > 1 ? std::wstring(buf, static_cast<std::size_t>(n - 1)) : std::wstring();
}

// The user's own settings for the test's length, put back after it (setting
// a separator rewrites the short date and the time format as well).
class UserSettingsFixture : public ::testing::Test {
protected:
    void TearDown() override {
        for (const auto& [what, value] : m_saved)
            SetLocaleInfoW(LOCALE_USER_DEFAULT, what, value.c_str());
    }
    bool set(LCTYPE what, const wchar_t* value) {
        for (LCTYPE kept : {LOCALE_SDATE, LOCALE_STIME, LOCALE_SSHORTDATE, LOCALE_STIMEFORMAT})
            if (m_saved.find(kept) == m_saved.end())
                m_saved[kept] = userSetting(kept);
        return SetLocaleInfoW(LOCALE_USER_DEFAULT, what, value) != FALSE;
    }

private:
    std::map<LCTYPE, std::wstring> m_saved;
};

// The separators come as the user set them, also those a record line cannot
// take as they stand: what a line may hold is the line's rule, applied where
// the line is made.
using RegionalSettingsTest = UserSettingsFixture;
TEST_F(RegionalSettingsTest, SeparatorsComeAsTheUserSetThem) {
    const struct {
        const wchar_t* date;
        const wchar_t* time;
        const char* dateText;
        const char* timeText;
    } cases[] = {{L" - ", L"\u02D0", " - ", "ː"}, {L"\n", L"\r", "\n", "\r"}, {L",", L"::", ",", "::"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(set(LOCALE_SDATE, c.date)) << GetLastError();
        ASSERT_TRUE(set(LOCALE_STIME, c.time)) << GetLastError();
        const auto rs = makeRegionalSettings();
        EXPECT_EQ(rs->dateSeparator(), c.dateText) << c.dateText;
        EXPECT_EQ(rs->timeSeparator(), c.timeText) << c.timeText;
    }
}

} // namespace
} // namespace yoklama::platform
