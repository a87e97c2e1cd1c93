#include "platform/OleVariant.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace yoklama::platform {
namespace {

// Text takes the automation rule: white space around a decimal 32-bit integer
// with an optional sign; anything else is not a number.
struct TextCase {
    const char* text;
    std::optional<std::int32_t> value;
};

class TextToInt32Test : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextToInt32Test, FollowsTheAutomationRule) {
    const OleVariant v(std::string(GetParam().text));
    if (GetParam().value) {
        EXPECT_EQ(toInt32(v), *GetParam().value);
        EXPECT_EQ(toBool(v), *GetParam().value != 0);
    } else {
        try {
            toInt32(v);
            FAIL() << "no error for '" << GetParam().text << "'";
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "'" + std::string(GetParam().text) + "' geçerli bir tamsayı değil");
        }
        EXPECT_THROW(toBool(v), ConversionError);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextToInt32Test,
    ::testing::Values(
        TextCase{"42", 42}, TextCase{"+5", 5}, TextCase{"-5", -5}, TextCase{"007", 7}, TextCase{"-0", 0},
        TextCase{"0", 0}, TextCase{"2147483647", 2147483647}, TextCase{"-2147483648", INT32_MIN},
        // White space around the number, Unicode spaces and separators included.
        TextCase{" 7 ", 7}, TextCase{"\t\n42\r\n", 42},
        TextCase{"\xC2\xA0"
                 "7"
                 "\xE3\x80\x80",
                 7},
        TextCase{"\xC2\x85"
                 "5",
                 5},
        TextCase{"\xE1\x9A\x80"
                 "5",
                 5},
        TextCase{"\xE2\x80\xAF"
                 "9",
                 9},
        TextCase{"8\xE2\x80\xA8\xE2\x80\xA9", 8},
        // Not a number: out of range, signs in the wrong place, other digits,
        // separators, fractions, inner or invisible non-space characters.
        TextCase{"", std::nullopt}, TextCase{"   ", std::nullopt}, TextCase{"2147483648", std::nullopt},
        TextCase{"-2147483649", std::nullopt}, TextCase{"+", std::nullopt}, TextCase{"-", std::nullopt},
        TextCase{"+-5", std::nullopt}, TextCase{"-+5", std::nullopt}, TextCase{"++5", std::nullopt},
        TextCase{"--5", std::nullopt}, TextCase{"- 5", std::nullopt}, TextCase{"1 2", std::nullopt},
        TextCase{"1,000", std::nullopt}, TextCase{"0x10", std::nullopt}, TextCase{"1e3", std::nullopt},
        TextCase{"1.0", std::nullopt}, TextCase{".5", std::nullopt}, TextCase{"12a", std::nullopt},
        TextCase{"\xD9\xA3", std::nullopt}, TextCase{"\xEF\xBC\x91", std::nullopt},
        TextCase{"\xE2\x80\x8B"
                 "5",
                 std::nullopt},
        TextCase{"\x1F"
                 "5",
                 std::nullopt},
        TextCase{"\xFE"
                 "5",
                 std::nullopt},
        TextCase{"5\xC2", std::nullopt}));

TEST(OleVariantTest, ConvertsTheOtherKindsToInt32) {
    std::int32_t target = 17;
    OleVariant inner(std::string(" 23 "));
    const struct {
        OleVariant v;
        std::int32_t expected;
    } cases[] = {{OleVariant(-3), -3},          {OleVariant(VariantTrue), -1},  {OleVariant(VariantFalse), 0},
                 {OleVariant(&target), 17},     {OleVariant(&inner), 23},       {OleVariant(OleDate{2.5}), 2},
                 {OleVariant(OleDate{3.5}), 4}, {OleVariant(OleDate{-1.6}), -2}};
    for (const auto& c : cases)
        EXPECT_EQ(toInt32(c.v), c.expected) << c.v.value().index();
    EXPECT_TRUE(toBool(OleVariant(VariantTrue)));
    EXPECT_FALSE(toBool(OleVariant(std::string("0"))));
    target = 0;
    EXPECT_FALSE(toBool(OleVariant(&target))) << "the reference is read at the conversion";
}

TEST(OleVariantTest, KindsWithoutANumberRaiseDispatchError) {
    VariantArray array;
    array.items.emplace_back(1);
    for (const OleVariant& v : {OleVariant(), OleVariant(std::move(array)), OleVariant(OleDate{3e9})}) {
        EXPECT_THROW(toInt32(v), DispatchError) << v.value().index();
        EXPECT_THROW(toBool(v), DispatchError) << v.value().index();
    }
}

TEST(OleVariantTest, TextIsHeldAsGiven) {
    const std::string text = "İşçi \xC3\xA7ıkışı";
    const OleVariant v(text);
    ASSERT_TRUE(v.holds<std::string>());
    EXPECT_EQ(*v.get<std::string>(), text);
}

} // namespace
} // namespace yoklama::platform
