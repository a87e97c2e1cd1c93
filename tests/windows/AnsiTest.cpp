#include "platform/Ansi.h"
#include "LocaleExpectation.h"
#include "platform/win/WinText.h"

#include <gtest/gtest.h>

namespace yoklama::platform {
namespace {

const char* const TurkishLetters = "ŞİĞÜÖÇışğüöç";

// On a Turkish Windows (code page 1254) every Turkish letter survives the
// way to the library and back.
TEST(AnsiTest, TurkishLettersRoundTripThroughCodePage1254) {
    if (test::expectedLocale() != "tr")
        GTEST_SKIP() << "a Turkish Windows only";
    ASSERT_EQ(GetACP(), 1254u);
    const std::string ansi = toAnsi(TurkishLetters);
    EXPECT_EQ(ansi, "\xDE\xDD\xD0\xDC\xD6\xC7\xFD\xFE\xF0\xFC\xF6\xE7");
    EXPECT_EQ(win::fromAnsi(ansi), TurkishLetters);
    EXPECT_EQ(win::toAnsiExactly(TurkishLetters), ansi);
}

// What the code page lacks becomes '?', never a look-alike: a dotless i
// must not pass for an i on an English Windows (1252).
TEST(AnsiTest, WhatTheCodePageLacksBecomesAQuestionMark) {
    const std::string locale = test::expectedLocale();
    ASSERT_TRUE(locale == "tr" || locale == "en") << "YOKLAMA_EXPECT_LOCALE is '" << locale << "'";
    ASSERT_EQ(GetACP(), locale == "tr" ? 1254u : 1252u);
    EXPECT_EQ(toAnsi("a中ā"), "a??");
    EXPECT_EQ(toAnsi(""), "");
    EXPECT_FALSE(win::toAnsiExactly("a中").has_value());
    if (locale == "en") {
        EXPECT_EQ(toAnsi(TurkishLetters), "??\?\xDC\xD6\xC7???\xFC\xF6\xE7");
        EXPECT_FALSE(win::toAnsiExactly("ı").has_value());
    }
}

} // namespace
} // namespace yoklama::platform
