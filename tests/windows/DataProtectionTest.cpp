#include "platform/DataProtection.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace yoklama::platform {
namespace {

TEST(DataProtectionTest, RoundTripsForTheCurrentUserWithoutAKeyFile) {
    test::TempFolder dir;
    const auto keyFile = dir / L"sifre.key";
    auto dp = makeDataProtection(keyFile);
    const std::string a = dp->protect("123456");
    const std::string b = dp->protect("123456");
    EXPECT_NE(a, b) << "every protection is salted afresh";
    EXPECT_TRUE(dp->looksProtected(a));
    EXPECT_EQ(a.find("123456"), std::string::npos);
    EXPECT_EQ(dp->unprotect(a), "123456");
    EXPECT_EQ(dp->protect("").empty(), false);
    EXPECT_EQ(dp->unprotect(dp->protect("")), "");
    EXPECT_EQ(dp->unprotect(dp->protect("şifre İĞ")), "şifre İĞ");
    // The system keeps the user's key: nothing is written beside the settings.
    EXPECT_FALSE(std::filesystem::exists(keyFile));
    // A second instance for the same user reads what the first wrote.
    EXPECT_EQ(makeDataProtection()->unprotect(b), "123456");
}

// A value changed by hand, or one that never was protected here, gives
// nothing; a plain decimal password is not taken for a protected one, so it
// still loads as the number it is. The end of the value is changed: that is
// where the protection's signature sits.
TEST(DataProtectionTest, RejectsTamperedAndMalformedValues) {
    auto dp = makeDataProtection();
    const std::string v = dp->protect("42");
    for (std::size_t back : {2u, 6u, 10u}) {
        std::string tampered = v;
        char& c = tampered[tampered.size() - back];
        if (c == '=')
            continue;
        c = c == 'A' ? 'B' : 'A';
        EXPECT_FALSE(dp->unprotect(tampered).has_value()) << back;
    }
    std::string cut = v.substr(0, v.size() - 4);
    EXPECT_FALSE(dp->unprotect(cut).has_value());
    for (const char* bad :
         {"", "42", "D1:", "D1:!!!!", "D1:AAAA", "D1:AA=A", "D1:A===", "d1:AAAA", "P1:AAAA"})
        EXPECT_FALSE(dp->unprotect(bad).has_value()) << bad;
    for (const char* plain : {"123456", "0", "-7", "0x1F"})
        EXPECT_FALSE(dp->looksProtected(plain)) << plain;
}

} // namespace
} // namespace yoklama::platform
