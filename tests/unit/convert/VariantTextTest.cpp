#include "convert/VariantText.h"
#include "platform/Dispatch.h"
#include "platform/Errors.h"
#include "platform/RegionalSettings.h"
#include "support/FixedPlatform.h"

#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>

namespace yoklama {
namespace {

using platform::OleDate;
using platform::OleVariant;

// Regional settings that show every field of the calendar time, so that a
// wrong month, weekday or rounding shows in the text.
class FieldSettings final : public platform::RegionalSettings {
public:
    std::string dateSeparator() const override { return "/"; }
    std::string timeSeparator() const override { return ":"; }
    std::string shortDate(const std::tm& t) const override {
        char buf[64];
        std::snprintf(buf, sizeof buf, "D%04d-%02d-%02d w%d y%d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                      t.tm_wday, t.tm_yday);
        return buf;
    }
    std::string longTime(const std::tm& t) const override {
        char buf[32];
        std::snprintf(buf, sizeof buf, "T%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
        return buf;
    }
};

struct TextCase {
    const char* name;
    OleVariant value;
    const char* text;
};
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class VariantTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(VariantTextTest, GivesTheSystemsText) {
    FieldSettings regional;
    EXPECT_EQ(variantText(GetParam().value, regional), GetParam().text);
}

// 2021-03-05 was a Friday, day 63 of its year; 08:07:09 is 29229 seconds.
constexpr double March5 = 44260.0;
constexpr double At080709 = 29229.0 / 86400.0;

INSTANTIATE_TEST_SUITE_P(
    Kinds, VariantTextTest,
    ::testing::Values(
        TextCase{"empty", OleVariant(), ""}, TextCase{"integer", OleVariant(std::int32_t{42}), "42"},
        TextCase{"negativeInteger", OleVariant(std::int32_t{-7}), "-7"},
        TextCase{"text", textVariant("2021/03/05,08:07:09"), "2021/03/05,08:07:09"},
        TextCase{"turkishText", textVariant("Ağustos öğle"), "Ağustos öğle"},
        TextCase{"wholeNumber", OleVariant(12.0), "12"}, TextCase{"fraction", OleVariant(44260.5), "44260.5"},
        TextCase{"fifteenDigits", OleVariant(0.1 + 0.2), "0.3"},
        TextCase{"largeNumber", OleVariant(1234567.0), "1234567"},
        TextCase{"hugeNumber", OleVariant(1e20), "1E+20"},
        TextCase{"tinyNumber", OleVariant(1.5e-7), "1.5E-07"},
        TextCase{"negativeZero", OleVariant(-0.0), "0"},
        TextCase{"negativeNumber", OleVariant(-5.25), "-5.25"},
        TextCase{"trueBool", OleVariant(platform::VariantTrue), "True"},
        TextCase{"falseBool", OleVariant(platform::VariantFalse), "False"},
        TextCase{"dateTime", OleVariant(OleDate{March5 + At080709}), "D2021-03-05 w5 y63 T08:07:09"},
        TextCase{"dateOnly", OleVariant(OleDate{March5}), "D2021-03-05 w5 y63 T00:00:00"},
        TextCase{"timeOnly", OleVariant(OleDate{At080709}), "D1899-12-30 w6 y363 T08:07:09"},
        TextCase{"roundsToTheSecond", OleVariant(OleDate{March5 + (29229.6 / 86400.0)}),
                 "D2021-03-05 w5 y63 T08:07:10"},
        TextCase{"roundsIntoTheNextDay", OleVariant(OleDate{March5 + (86399.7 / 86400.0)}),
                 "D2021-03-06 w6 y64 T00:00:00"},
        TextCase{"beforeTheEpochTimeRunsForward", OleVariant(OleDate{-1.25}),
                 "D1899-12-29 w5 y362 T06:00:00"},
        TextCase{"leapDay", OleVariant(OleDate{43890.5}), "D2020-02-29 w6 y59 T12:00:00"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(VariantTextReferences, GiveWhatTheyReferTo) {
    FieldSettings regional;
    std::int32_t i = 31;
    OleVariant target(7.5);
    EXPECT_EQ(variantText(OleVariant(&i), regional), "31");
    EXPECT_EQ(variantText(OleVariant(&target), regional), "7.5");
}

TEST(VariantTextErrors, ArraysObjectsAndImpossibleDatesHaveNoText) {
    FieldSettings regional;
    EXPECT_THROW(variantText(OleVariant(platform::VariantArray{0, {OleVariant(1)}}), regional),
                 DispatchError);
    EXPECT_THROW(variantText(OleVariant(std::shared_ptr<platform::AutomationObject>()), regional),
                 DispatchError);
    EXPECT_THROW(variantText(OleVariant(OleDate{1e12}), regional), DispatchError);
}

// The toolkit sets the process locale from the environment; a Turkish one has
// a comma for the decimal point, which would add a field to a data-file line.
TEST(VariantTextNumbers, KeepTheirPointUnderACommaLocale) {
    const std::string old = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "tr_TR.UTF-8") == nullptr)
        GTEST_SKIP() << "tr_TR.UTF-8 is not generated (scripts/install-deps.sh does it)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    FieldSettings regional;
    const std::string text = variantText(OleVariant(44260.5), regional);
    std::setlocale(LC_NUMERIC, old.c_str());
    EXPECT_STREQ(probe, "1,5") << "the locale is in force";
    EXPECT_EQ(text, "44260.5");
}

// A date cell's text is the last field of a data-file line: a comma in the
// computer's date or time format (a custom LC_TIME of "%d,%m,%Y") would add
// fields, so it falls back to "/" in the date and ":" in the time, as a
// regional separator does; every other character of the formats stays.
TEST(VariantTextDates, ACommaOfTheRegionalFormatsAddsNoField) {
    const struct {
        const char *date, *time, *text;
    } cases[] = {
        {"%d,%m,%Y", "%H:%M:%S", "05/03/2021 08:07:09"}, {"%Y/%m/%d", "%H,%M,%S", "2021/03/05 08:07:09"},
        {"%d,%m,%Y", "%H,%M,%S", "05/03/2021 08:07:09"}, {"%d.%m.%Y,", ",%H.%M", "05.03.2021/ :08.07"},
        {"%d-%m-%Y", "%H:%M:%S", "05-03-2021 08:07:09"},
    };
    for (const auto& c : cases) {
        test::FixedRegionalSettings regional;
        regional.datePattern = c.date;
        regional.timePattern = c.time;
        EXPECT_EQ(variantText(OleVariant(OleDate{March5 + At080709}), regional), c.text)
            << c.date << " " << c.time;
    }
}

struct IntegerCase {
    const char* text;
    std::int32_t value;
};

class TextToIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(TextToIntegerTest, ReadsDecimalWholeNumbers) {
    EXPECT_EQ(textToInt32(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Valid, TextToIntegerTest,
                         ::testing::Values(IntegerCase{"12", 12}, IntegerCase{"-5", -5}, IntegerCase{"0", 0},
                                           IntegerCase{"007", 7}, IntegerCase{"2147483647", 2147483647},
                                           IntegerCase{"-2147483648", INT32_MIN}, IntegerCase{"  12", 12},
                                           IntegerCase{"\t+7", 7}, IntegerCase{" -0", 0}));

class InvalidIntegerTest : public ::testing::TestWithParam<const char*> {};

TEST_P(InvalidIntegerTest, RaisesAnErrorNamingTheText) {
    const std::string text = GetParam();
    try {
        textToInt32(text);
        FAIL() << "no error for '" << text << "'";
    } catch (const ConversionError& e) {
        EXPECT_NE(std::string(e.what()).find("'" + text + "'"), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Invalid, InvalidIntegerTest,
                         ::testing::Values("", "12a", "12.5", "1E+20", "2147483648", "abc", "1 2", "--1",
                                           "03/05/21 08:07:09", "12 ", "+", "-", " ", "+-1", "-2147483649",
                                           "99999999999999999999", "0x1F", "$1F", "\xd9\xa3"));

} // namespace
} // namespace yoklama
