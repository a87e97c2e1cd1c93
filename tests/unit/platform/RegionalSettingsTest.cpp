#include "platform/RegionalSettings.h"
#include "platform/posix/TimeLocale.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace yoklama::platform {
namespace {

struct SeparatorCase {
    const char* format;
    const char* expected;
};

class SeparatorTest : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(SeparatorTest, IsTheTextBetweenTheFirstTwoConversions) {
    EXPECT_EQ(posix::separatorOf(GetParam().format, "?"), GetParam().expected) << GetParam().format;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SeparatorTest,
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

TEST(ExpandTimeFormatTest, SpellsOutCompositesAndDropsModifiers) {
    EXPECT_EQ(posix::expandTimeFormat("%T"), "%H:%M:%S");
    EXPECT_EQ(posix::expandTimeFormat("%a %D %r"), "%a %m/%d/%y %I:%M:%S %p");
    EXPECT_EQ(posix::expandTimeFormat("%EC%Oy"), "%C%y");
    EXPECT_EQ(posix::expandTimeFormat("100%%"), "100%%");
    EXPECT_EQ(posix::expandTimeFormat("trailing %"), "trailing %");
}

// 2021-03-05 08:07:09.
std::tm march5th() {
    std::tm t{};
    t.tm_year = 121;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 8;
    t.tm_min = 7;
    t.tm_sec = 9;
    return t;
}

// The environment's time locale decides, whatever the process's own locale is.
class LocaleEnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("LC_ALL"))
            m_old = old;
        m_had = std::getenv("LC_ALL") != nullptr;
    }
    void TearDown() override {
        if (m_had)
            setenv("LC_ALL", m_old.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
    std::string m_old;
    bool m_had = false;
};

TEST_F(LocaleEnvironmentTest, CLocaleGivesSlashAndColon) {
    setenv("LC_ALL", "C", 1);
    const auto s = makeRegionalSettings();
    EXPECT_EQ(s->dateSeparator(), "/");
    EXPECT_EQ(s->timeSeparator(), ":");
    const std::tm t = march5th();
    EXPECT_EQ(s->shortDate(t), "03/05/21");
    EXPECT_EQ(s->longTime(t), "08:07:09");
}

TEST_F(LocaleEnvironmentTest, TurkishGivesDashAndColon) {
    setenv("LC_ALL", "tr_TR.UTF-8", 1);
    const auto s = makeRegionalSettings();
    EXPECT_EQ(s->dateSeparator(), "-") << "the install script generates tr_TR.UTF-8";
    EXPECT_EQ(s->timeSeparator(), ":");
    const std::tm t = march5th();
    EXPECT_EQ(s->shortDate(t), "05-03-2021");
    EXPECT_EQ(s->longTime(t), "08:07:09");
}

} // namespace
} // namespace yoklama::platform
