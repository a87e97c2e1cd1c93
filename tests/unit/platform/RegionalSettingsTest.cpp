#include "platform/RegionalSettings.h"
#include "PosixPlatform.h"
#include "contract/RegionalSettingsContract.h"
#include "platform/posix/TimeLocale.h"

#include <gtest/gtest.h>
#include <string>

namespace yoklama::contract {
// The values follow the environment's time locale; the cases below are how
// this platform reads a separator out of the locale's patterns.
INSTANTIATE_TYPED_TEST_SUITE_P(RegionalSettingsContract, RegionalSettingsContract, test::PosixPlatform);
} // namespace yoklama::contract

namespace yoklama::platform {
namespace {

struct SeparatorCase {
    const char* format;
    const char* expected;
};

class RegionalSettingsTest : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(RegionalSettingsTest, SeparatorIsTheTextBetweenTheFirstTwoConversions) {
    EXPECT_EQ(posix::separatorOf(GetParam().format, "?"), GetParam().expected) << GetParam().format;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RegionalSettingsTest,
    ::testing::Values(SeparatorCase{"%d-%m-%Y", "-"}, SeparatorCase{"%d.%m.%Y", "."},
                      SeparatorCase{"%m/%d/%y", "/"}, SeparatorCase{"%D", "/"}, SeparatorCase{"%F", "-"},
                      SeparatorCase{"%T", ":"}, SeparatorCase{"%R", ":"}, SeparatorCase{"%r", ":"},
                      SeparatorCase{"%Ey.%Om.%Od", "."}, SeparatorCase{"%Y年%m月%d日", "年"},
                      // No text, a single conversion, none at all: the fallback.
                      SeparatorCase{"%d%m%Y", "?"}, SeparatorCase{"%H", "?"}, SeparatorCase{"", "?"},
                      // A literal per cent sign is text, not a conversion.
                      SeparatorCase{"%d%%%m", "%"}, SeparatorCase{"%%d.%m/%Y", "/"},
                      // Longer text, a line break, another control character: as
                      // they stand (the record line has its own rule for them).
                      SeparatorCase{"%d - %m - %Y", " - "}, SeparatorCase{"%d\n%m\n%Y", "\n"},
                      SeparatorCase{"%H\r%M", "\r"}, SeparatorCase{"%d\t%m", "\t"},
                      SeparatorCase{"%Y. %m. %d.", ". "}));

TEST(RegionalSettingsTest, ExpandTimeFormatSpellsOutCompositesAndDropsModifiers) {
    EXPECT_EQ(posix::expandTimeFormat("%T"), "%H:%M:%S");
    EXPECT_EQ(posix::expandTimeFormat("%a %D %r"), "%a %m/%d/%y %I:%M:%S %p");
    EXPECT_EQ(posix::expandTimeFormat("%EC%Oy"), "%C%y");
    EXPECT_EQ(posix::expandTimeFormat("100%%"), "100%%");
    EXPECT_EQ(posix::expandTimeFormat("trailing %"), "trailing %");
}

} // namespace
} // namespace yoklama::platform
