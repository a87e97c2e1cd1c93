#pragma once

// The behaviour every platform's RegionalSettings has; see ContractPlatform.h.

#include "ContractPlatform.h"
#include "platform/RegionalSettings.h"

#include <ctime>
#include <gtest/gtest.h>

namespace yoklama::contract {

template <ContractPlatform P> class RegionalSettingsContract : public ::testing::Test {
protected:
    static std::tm at(int year, int month, int day, int weekday, int hour, int minute, int second) {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_wday = weekday;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_sec = second;
        return t;
    }
};

TYPED_TEST_SUITE_P(RegionalSettingsContract);

// The four values follow the locale the user has, not a fixed format and not
// the process's own C locale: Finger Keeper lines and converted dates are
// written in them.
TYPED_TEST_P(RegionalSettingsContract, TheValuesFollowTheLocale) {
    const std::vector<RegionalValues> locales = TypeParam::regionalLocales();
    ASSERT_FALSE(locales.empty());
    const std::tm march5th = this->at(2021, 3, 5, 5, 8, 7, 9);
    const std::tm november25th = this->at(2021, 11, 25, 4, 18, 30, 5);
    for (const RegionalValues& e : locales) {
        const typename TypeParam::LocaleInUse inUse(e.locale);
        const auto rs = platform::makeRegionalSettings();
        EXPECT_EQ(rs->dateSeparator(), e.dateSeparator) << e.locale;
        EXPECT_EQ(rs->timeSeparator(), e.timeSeparator) << e.locale;
        EXPECT_EQ(rs->shortDate(march5th), e.shortDate) << e.locale;
        EXPECT_EQ(rs->longTime(march5th), e.longTime) << e.locale;
        EXPECT_EQ(rs->shortDate(november25th), e.lateShortDate) << e.locale;
        EXPECT_EQ(rs->longTime(november25th), e.lateLongTime) << e.locale;
    }
}

REGISTER_TYPED_TEST_SUITE_P(RegionalSettingsContract, TheValuesFollowTheLocale);

} // namespace yoklama::contract
