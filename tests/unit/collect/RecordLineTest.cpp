#include "collect/RecordLine.h"

#include <climits>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>

namespace yoklama {
namespace {

std::string line6(const RecordValues& v) {
    char buf[MaxRecordLine];
    return {buf, formatRecordLine6(buf, v)};
}
std::string line10(const RecordValues& v) {
    char buf[MaxRecordLine];
    return {buf, formatRecordLine10(buf, v)};
}

struct Golden {
    const char* name;
    bool ten;
    RecordValues v;
    const char* line;
};
void PrintTo(const Golden& g, std::ostream* os) {
    *os << g.name;
}

class RecordLineTest : public ::testing::TestWithParam<Golden> {};

TEST_P(RecordLineTest, MatchesTheLayout) {
    const auto& g = GetParam();
    EXPECT_EQ(g.ten ? line10(g.v) : line6(g.v), g.line);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, RecordLineTest,
    ::testing::Values(
        Golden{"example6", false, {1, 4711, 1, 2021, 11, 10, 8, 5, 0}, "001,004711,01,2021/11/10,08:05:00"},
        Golden{"siraNo7", false, {7, 4711, 7, 2021, 11, 10, 8, 5, 0}, "007,004711,07,2021/11/10,08:05:00"},
        Golden{"m2Example", false, {3, 12345, 3, 2021, 11, 10, 8, 5, 0}, "003,012345,03,2021/11/10,08:05:00"},
        Golden{"noTruncation",
               false,
               {1234, 4711, 1234, 2021, 1, 2, 3, 4, 5},
               "1234,004711,1234,2021/01/02,03:04:05"},
        Golden{"sevenDigitPerson",
               false,
               {7, 1234567, 7, 2021, 11, 10, 8, 5, 59},
               "007,1234567,07,2021/11/10,08:05:59"},
        Golden{"negativeSiraNo",
               false,
               {-1, 4711, -1, 2021, 11, 10, 8, 5, 0},
               "-001,004711,-01,2021/11/10,08:05:00"},
        Golden{"extremes",
               false,
               {INT_MIN, INT_MAX, 0, 0, 0, 0, 0, 0, -5},
               "-2147483648,2147483647,00,0000/00/00,00:00:-05"},
        Golden{
            "example10", true, {3, 4711, 3, 2021, 11, 10, 8, 5, 0}, "003,0000004711,3,2021/11/10,08:05:00"},
        Golden{"quorvexDesen2",
               true,
               {3, 12345, 1, 2021, 11, 10, 8, 5, 0},
               "003,0000012345,1,2021/11/10,08:05:00"},
        Golden{"nideka", true, {7, 1234, 7, 2021, 2, 3, 14, 5, 0}, "007,0000001234,7,2021/02/03,14:05:00"},
        Golden{"negativeThird",
               true,
               {1, -42, -3, 2021, 2, 3, 14, 5, 0},
               "001,-0000000042,-3,2021/02/03,14:05:00"}),
    [](const auto& p) { return std::string(p.param.name); });

// The fast formatter against the C library over random values, negatives and the
// 32-bit extremes included.
TEST(RecordLineTest, AgreesWithSnprintf) {
    std::mt19937 rng(20261216);
    std::uniform_int_distribution<std::int32_t> any(INT_MIN, INT_MAX);
    std::uniform_int_distribution<std::int32_t> small(-1000, 100000);
    char expected[256];
    for (int i = 0; i < 200000; ++i) {
        RecordValues v;
        for (auto& x : v)
            x = (i % 3 == 0) ? any(rng) : small(rng);
        if (i % 1000 == 0)
            v[i / 1000 % 9] = (i / 1000) % 2 ? INT_MIN : INT_MAX;
        std::snprintf(expected, sizeof expected, "%.3d,%.6d,%.2d,%.4d/%.2d/%.2d,%.2d:%.2d:%.2d", v[0], v[1],
                      v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
        ASSERT_EQ(line6(v), expected);
        std::snprintf(expected, sizeof expected, "%.3d,%.10d,%d,%.4d/%.2d/%.2d,%.2d:%.2d:%.2d", v[0], v[1],
                      v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
        ASSERT_EQ(line10(v), expected);
    }
}

} // namespace
} // namespace yoklama
