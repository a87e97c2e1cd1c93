#include "platform/DataProtection.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <windows.h>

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

// A value the current user cannot open says so in terms of Windows users, and
// names the account the program runs as: what a task set up under the wrong
// account shows. Another user's value cannot be made here; one whose end was
// changed is refused by the system the same way.
TEST(DataProtectionTest, AValueThatDoesNotOpenNamesTheWindowsUserToRunAs) {
    auto dp = makeDataProtection();
    std::string other = dp->protect("4321");
    char& c = other[other.size() - 6];
    c = c == 'A' ? 'B' : 'A';
    ASSERT_FALSE(dp->unprotect(other).has_value());

    wchar_t name[257];
    DWORD size = 257;
    ASSERT_TRUE(GetUserNameW(name, &size));
    const std::string user(name, name + size - 1); // ASCII under Wine
    const auto why = dp->whyNotOpened(other);
    ASSERT_TRUE(why.has_value());
    RecordProperty("why", *why);
    for (const std::string& part :
         {std::string("başka bir Windows kullanıcısı ya da başka bir bilgisayar için korunmuş"),
          "\\" + user + "\" Windows kullanıcısıyla çalışıyor (",
          std::string("zamanlanmış görevi de, ayarları kaydeden Windows kullanıcısıyla çalıştırın")})
        EXPECT_NE(why->find(part), std::string::npos) << *why << "\nlacks: " << part;

    // A value that is no protected value at all is called damaged, not another user's.
    const auto damaged = dp->whyNotOpened("D1:!!!!");
    ASSERT_TRUE(damaged.has_value());
    EXPECT_NE(damaged->find("ayar dosyasında bozuk"), std::string::npos) << *damaged;
    EXPECT_EQ(damaged->find("Windows kullanıcısı"), std::string::npos) << *damaged;

    // Nothing to explain for what opens or is not this system's form.
    for (const std::string& text : {dp->protect("1"), std::string("42"), std::string("P1:AAAA")})
        EXPECT_FALSE(dp->whyNotOpened(text).has_value()) << text;
}

} // namespace
} // namespace yoklama::platform
