#include "host/IntegerText.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace yoklama {
namespace {

TEST(IntegerTextTest, AcceptsTheSyntaxOfTheFieldsAndTheMemo) {
    const struct {
        const char* text;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"  42", 42},
        {"+7", 7},
        {"-5", -5},
        {"  -5", -5},
        {"007", 7},
        {"$1F", 31},
        {"x1f", 31},
        {"X1F", 31},
        {"0x1F", 31},
        {"0X1f", 31},
        {"-$10", -16},
        {"$7FFFFFFF", 2147483647},
        {"$FFFFFFFF", -1},
        {"$80000000", -2147483647 - 1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        // Not numbers.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"12a", std::nullopt},
        {"42 ", std::nullopt},
        {"4 2", std::nullopt},
        {"\t42", std::nullopt},
        {"1.5", std::nullopt},
        {"--1", std::nullopt},
        {"$G", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$100000000", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"٣", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseInt32(c.text), c.value) << '"' << c.text << '"';
        EXPECT_EQ(strToIntDef0(c.text), c.value.value_or(0)) << '"' << c.text << '"';
    }
}

TEST(IntegerTextTest, TheStrictReadingNamesTheText) {
    EXPECT_EQ(strToInt(" -12"), -12);
    try {
        strToInt("12a");
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_EQ(std::string(e.what()), "'12a' geçerli bir tamsayı değil");
    }
    EXPECT_THROW(strToInt(""), ConversionError);
}

} // namespace
} // namespace yoklama
