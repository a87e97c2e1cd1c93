/*
 * Checks that a protected text comes back through any instance using the same key file, and that a
 * value made with another key, altered or malformed yields an empty optional. The key file comes
 * into being with use, so the tests start from temporary folders without one.
 */
#include "platform/DataProtection.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace yoklama::platform {
namespace {

TEST(DataProtectionTest, RoundTripsAndCreatesAPrivateKeyOnFirstUse) {
    QTemporaryDir dir;
    // Neither sub nor folder exists yet, so protecting must create them along with the key.
    const QString key = dir.filePath("sub/folder/sifre.key");
    auto dp = makeDataProtection(key);
    EXPECT_FALSE(QFile::exists(key)) << "reading alone creates no key";
    EXPECT_FALSE(dp->unprotect("P1:AAAA").has_value());

    const std::string a = dp->protect("123456");
    const std::string b = dp->protect("123456");
    EXPECT_NE(a, b) << "every protection uses a fresh nonce";
    EXPECT_TRUE(dp->looksProtected(a));
    EXPECT_EQ(a.find("123456"), std::string::npos);
    EXPECT_EQ(dp->unprotect(a), "123456");

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(key).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A second instance for the same user reads what the first wrote.
    EXPECT_EQ(makeDataProtection(key)->unprotect(b), "123456");
}

TEST(DataProtectionTest, RejectsTamperedForeignAndMalformedValues) {
    QTemporaryDir dir;
    auto dp = makeDataProtection(dir.filePath("k1"));
    auto other = makeDataProtection(dir.filePath("k2"));
    std::string v = dp->protect("42");
    EXPECT_FALSE(other->unprotect(v).has_value());
    std::string tampered = v;
    // Choosing B when the character is already A guarantees that the value really changes.
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(dp->unprotect(tampered).has_value());
    for (const char* bad : {"", "42", "P1:", "P1:!!!!", "P1:AAAA", "p1:AAAA"})
        EXPECT_FALSE(dp->unprotect(bad).has_value()) << bad;
}

} // namespace
} // namespace yoklama::platform
