#include "platform/DataProtection.h"
#include "TempFolder.h"
#include "WindowsPlatform.h"
#include "contract/DataProtectionContract.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace yoklama::contract {
// What every platform's protection does; the cases below are Windows's own.
INSTANTIATE_TYPED_TEST_SUITE_P(DataProtectionContract, DataProtectionContract, test::WindowsPlatform);
} // namespace yoklama::contract

namespace yoklama::platform {
namespace {

// The system keeps the user's key: nothing is written beside the settings,
// and the protection of no key file named reads what was protected.
TEST(DataProtectionTest, RoundTripsWithoutAKeyFile) {
    test::TempFolder dir;
    const auto keyFile = dir / L"sifre.key";
    const std::string protectedText = makeDataProtection(keyFile)->protect("123456");
    EXPECT_FALSE(std::filesystem::exists(keyFile));
    EXPECT_EQ(makeDataProtection()->unprotect(protectedText), "123456");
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
