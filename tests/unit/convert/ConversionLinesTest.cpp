#include "convert/ConversionLines.h"

#include <climits>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>

namespace yoklama {
namespace {

struct SheetGolden {
    const char* name;
    std::int32_t terminal, person, third;
    const char* dateTime;
    const char* line;
};
void PrintTo(const SheetGolden& g, std::ostream* os) {
    *os << g.name;
}

class ConversionLinesTest : public ::testing::TestWithParam<SheetGolden> {};

TEST_P(ConversionLinesTest, SheetLineMatchesTheLayout) {
    const auto& g = GetParam();
    EXPECT_EQ(formatRecordLineSheet(g.terminal, g.person, g.third, g.dateTime), g.line);
}

INSTANTIATE_TEST_SUITE_P(
    Layout, ConversionLinesTest,
    ::testing::Values(SheetGolden{"example", 12, 345, 12, "2021/03/05,08:07:09",
                                  "012,000345,12,2021/03/05,08:07:09"},
                      SheetGolden{"oneDigit", 7, 1, 7, "x", "007,000001,07,x"},
                      SheetGolden{"negative", -5, -42, -5, "", "-005,-000042,-05,"},
                      SheetGolden{"wideNumbersStayWhole", 1234, 1234567, 1234, "", "1234,1234567,1234,"},
                      SheetGolden{"extremes", INT_MIN, INT_MAX, 0, "t", "-2147483648,2147483647,00,t"},
                      SheetGolden{"thirdFieldIsItsOwnRead", 3, 4711, 4, "d", "003,004711,04,d"},
                      SheetGolden{"textKeptWhole", 1, 2, 1, "Ağustos, öğleden sonra; 08:07",
                                  "001,000002,01,Ağustos, öğleden sonra; 08:07"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ConversionLinesTest, SheetLineAgreesWithSnprintf) {
    std::mt19937 rng(12);
    std::uniform_int_distribution<std::int32_t> any(INT_MIN, INT_MAX);
    std::uniform_int_distribution<std::int32_t> small(-2000, 2000000);
    char expected[128];
    for (int i = 0; i < 50000; ++i) {
        const std::int32_t a = i % 2 ? any(rng) : small(rng);
        const std::int32_t b = i % 3 ? small(rng) : any(rng);
        std::snprintf(expected, sizeof expected, "%.3d,%.6d,%.2d,%s", a, b, a, "2021/03/05,08:07:09");
        ASSERT_EQ(formatRecordLineSheet(a, b, a, "2021/03/05,08:07:09"), expected);
    }
}

struct TabGolden {
    const char* name;
    const char* line; // a whole text line
    const char* expected;
};
void PrintTo(const TabGolden& g, std::ostream* os) {
    *os << g.name;
}

class ConversionLinesTabTest : public ::testing::TestWithParam<TabGolden> {};

TEST_P(ConversionLinesTabTest, MatchesTheLayout) {
    const auto& g = GetParam();
    const TabFields f = splitTabLine(g.line);
    EXPECT_EQ(formatRecordLineTab(f.terminal, f.person, f.dateTime), g.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layout, ConversionLinesTabTest,
    ::testing::Values(
        TabGolden{"example", "1\t7\t12\ta\tb\tc\t2021/03/05,08:07:09", "007,000012,00,2021/03/05,08:07:09"},
        TabGolden{"wideTerminalStaysWhole", "1\t1234\t1234567\t\t\t\t2021/03/05,08:07:09",
                  "1234,1234567,00,2021/03/05,08:07:09"},
        TabGolden{"emptyLine", "", "000,000000,00,"}, TabGolden{"fewerTabs", "1\t7", "007,000000,00,"},
        TabGolden{"sixFieldsOnly", "1\t7\t12\t4\t5\t6", "007,000012,00,"},
        TabGolden{"fieldsAfterTheSeventhIgnored", "1\t7\t12\t4\t5\t6\tdate\t8\t9", "007,000012,00,date"},
        TabGolden{"emptyFieldsBetweenTabs", "\t\t\t\t\t\t", "000,000000,00,"},
        TabGolden{"spacesCopied", "1\t 7\t1 2\t\t\t\t 08:07 ", "0 7,0001 2,00, 08:07 "},
        TabGolden{"negativePaddedAsText", "x\t-5\t-42\t\t\t\td", "0-5,000-42,00,d"},
        TabGolden{"nonDigitsCopied", "x\tT1\tabc\t\t\t\td", "0T1,000abc,00,d"},
        TabGolden{"paddingCountsCharacters", "x\tğ\tşü\t\t\t\tç", "00ğ,0000şü,00,ç"},
        TabGolden{"commaInsideFieldCopied", "x\t1,2\t3\t\t\t\t2021/03/05,08:07:09",
                  "1,2,000003,00,2021/03/05,08:07:09"}),
    [](const auto& p) { return std::string(p.param.name); });

struct LinesCase {
    const char* name;
    std::string_view text;
    std::vector<std::string_view> lines;
};
void PrintTo(const LinesCase& c, std::ostream* os) {
    *os << c.name;
}

class ConversionLinesSplitTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(ConversionLinesSplitTest, EndsLinesAtCrLfLfOrCr) {
    EXPECT_EQ(splitLines(GetParam().text), GetParam().lines);
}

using namespace std::string_view_literals;
INSTANTIATE_TEST_SUITE_P(Texts, ConversionLinesSplitTest,
                         ::testing::Values(LinesCase{"empty", ""sv, {}}, LinesCase{"noLineEnd", "a"sv, {"a"}},
                                           LinesCase{"crLf", "a\r\nb\r\n"sv, {"a", "b"}},
                                           LinesCase{"lf", "a\nb"sv, {"a", "b"}},
                                           LinesCase{"cr", "a\rb\r"sv, {"a", "b"}},
                                           LinesCase{"mixed", "h\r\n1\n2\r3"sv, {"h", "1", "2", "3"}},
                                           LinesCase{"emptyLines", "h\r\n\r\n\n"sv, {"h", "", ""}},
                                           LinesCase{"lfCrIsTwoEnds", "a\n\rb"sv, {"a", "", "b"}},
                                           LinesCase{"onlyALineEnd", "\r\n"sv, {""}},
                                           LinesCase{"tabsStay", "a\tb\r\n"sv, {"a\tb"}}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace yoklama
