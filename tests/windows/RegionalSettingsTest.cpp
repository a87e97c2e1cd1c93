#include "platform/RegionalSettings.h"
#include "LocaleExpectation.h"

#include <gtest/gtest.h>

namespace yoklama::platform {
namespace {

// 2021-03-05 08:07:09, a Friday.
std::tm march5th() {
    std::tm t{};
    t.tm_year = 121;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_wday = 5;
    t.tm_hour = 8;
    t.tm_min = 7;
    t.tm_sec = 9;
    return t;
}

struct Expected {
    const char* dateSeparator;
    const char* timeSeparator;
    const char* shortDate;
    const char* longTime;
};

TEST(RegionalSettingsTest, FollowTheUsersLocale) {
    const std::string locale = test::expectedLocale();
    ASSERT_TRUE(locale == "tr" || locale == "en") << "YOKLAMA_EXPECT_LOCALE is '" << locale << "'";
    const Expected e = locale == "tr" ? Expected{".", ":", "05.03.2021", "08:07:09"}
                                      : Expected{"/", ":", "3/5/2021", "8:07:09 AM"};
    const auto rs = makeRegionalSettings();
    EXPECT_EQ(rs->dateSeparator(), e.dateSeparator);
    EXPECT_EQ(rs->timeSeparator(), e.timeSeparator);
    EXPECT_EQ(rs->shortDate(march5th()), e.shortDate);
    EXPECT_EQ(rs->longTime(march5th()), e.longTime);
}

} // namespace
} // namespace yoklama::platform
