#pragma once

// The behaviour every platform's DataProtection has; see ContractPlatform.h.

#include "ContractPlatform.h"
#include "platform/DataProtection.h"

#include <cctype>
#include <gtest/gtest.h>

namespace yoklama::contract {

template <ContractPlatform P> class DataProtectionContract : public ::testing::Test {
protected:
    typename P::TempFolder dir;
};

TYPED_TEST_SUITE_P(DataProtectionContract);

TYPED_TEST_P(DataProtectionContract, RoundTripsForTheCurrentUser) {
    auto dp = TypeParam::protection(this->dir.path());
    const std::string a = dp->protect("123456");
    const std::string b = dp->protect("123456");
    EXPECT_NE(a, b) << "every protection is salted afresh";
    EXPECT_TRUE(dp->looksProtected(a));
    EXPECT_EQ(a.rfind(TypeParam::ProtectedPrefix, 0), 0u) << a;
    EXPECT_EQ(a.find("123456"), std::string::npos);
    EXPECT_EQ(dp->unprotect(a), "123456");
    EXPECT_FALSE(dp->protect("").empty());
    EXPECT_EQ(dp->unprotect(dp->protect("")), "");
    EXPECT_EQ(dp->unprotect(dp->protect("şifre İĞ")), "şifre İĞ");
    // A second instance for the same user reads what the first wrote.
    EXPECT_EQ(TypeParam::protection(this->dir.path())->unprotect(b), "123456");
}

// A value changed by hand, or one that never was protected here, gives
// nothing; a plain decimal password is not taken for a protected one, so it
// still loads as the number it is. The end of the value is changed: that is
// where the protection's signature sits.
TYPED_TEST_P(DataProtectionContract, RejectsTamperedAndMalformedValues) {
    auto dp = TypeParam::protection(this->dir.path());
    const std::string v = dp->protect("42");
    for (std::size_t back : {2u, 3u, 6u, 10u}) {
        std::string tampered = v;
        char& c = tampered[tampered.size() - back];
        if (c == '=')
            continue;
        c = c == 'A' ? 'B' : 'A';
        EXPECT_FALSE(dp->unprotect(tampered).has_value()) << back;
    }
    EXPECT_FALSE(dp->unprotect(v.substr(0, v.size() - 4)).has_value());

    const std::string prefix(TypeParam::ProtectedPrefix);
    std::string lower = prefix;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Besides the malformed ones, the forms of other systems' protection.
    for (const std::string& bad :
         {std::string(), std::string("42"), prefix, prefix + "!!!!", prefix + "AAAA", prefix + "AA=A",
          prefix + "A===", lower + "AAAA", std::string("D1:AAAA"), std::string("P1:AAAA")})
        EXPECT_FALSE(dp->unprotect(bad).has_value()) << bad;
    for (const char* plain : {"123456", "0", "-7", "0x1F"})
        EXPECT_FALSE(dp->looksProtected(plain)) << plain;
}

REGISTER_TYPED_TEST_SUITE_P(DataProtectionContract, RoundTripsForTheCurrentUser,
                            RejectsTamperedAndMalformedValues);

} // namespace yoklama::contract
