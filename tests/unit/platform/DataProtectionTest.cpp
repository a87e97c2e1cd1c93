#include "platform/DataProtection.h"
#include "PosixPlatform.h"
#include "contract/DataProtectionContract.h"
#include "platform/Errors.h"
#include "qtpath/QtPath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace yoklama::contract {
// What every platform's protection does; the cases below are the key file's.
INSTANTIATE_TYPED_TEST_SUITE_P(DataProtectionContract, DataProtectionContract, test::PosixPlatform);
} // namespace yoklama::contract

namespace yoklama::platform {
namespace {

// The key is made on first protection, with its folders, for this user alone.
TEST(DataProtectionTest, CreatesAPrivateKeyOnFirstUse) {
    QTemporaryDir dir;
    const QString key = dir.filePath("sub/folder/sifre.key");
    auto dp = makeDataProtection(toPath(key));
    EXPECT_FALSE(dp->unprotect("P1:AAAA").has_value());
    EXPECT_FALSE(QFile::exists(key)) << "reading alone creates no key";

    const std::string a = dp->protect("123456");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(key).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(makeDataProtection(toPath(key))->unprotect(a), "123456");
}

// What is protected with one key does not open with another: another user's.
TEST(DataProtectionTest, AnotherKeyDoesNotOpenIt) {
    QTemporaryDir dir;
    auto dp = makeDataProtection(toPath(dir.filePath("k1")));
    auto other = makeDataProtection(toPath(dir.filePath("k2")));
    EXPECT_FALSE(other->unprotect(dp->protect("42")).has_value());
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

unsigned modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

struct KeyFileCase {
    const char* name;
    QByteArray bytes;
    QFile::Permissions permissions;
    const char* reason; // part of the message
};

void PrintTo(const KeyFileCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyFileTest : public ::testing::TestWithParam<KeyFileCase> {};

constexpr QFile::Permissions Private = QFile::ReadOwner | QFile::WriteOwner;

// A key file that cannot be trusted is refused by name, both for reading and for
// protecting, and is never replaced: the passwords protected with the real key
// stay readable once the real key is back.
TEST_P(KeyFileTest, RefusesTheKeyFileAndLeavesItAlone) {
    const auto& c = GetParam();
    QTemporaryDir dir;
    const QString key = dir.filePath("sifre.key");
    const std::string stored = makeDataProtection(toPath(dir.filePath("real.key")))->protect("77");
    {
        QFile f(key);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
    }
    ASSERT_TRUE(QFile::setPermissions(key, c.permissions));
    const unsigned mode = modeOf(key);
    auto dp = makeDataProtection(toPath(key));
    for (const auto& call : std::vector<std::function<void()>>{[&] { (void)dp->unprotect(stored); },
                                                               [&] { (void)dp->protect("1"); }}) {
        try {
            call();
            FAIL() << "the key file was used";
        } catch (const yoklama::IoError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(key.toStdString()), std::string::npos) << what;
            EXPECT_NE(what.find(c.reason), std::string::npos) << what;
        }
    }
    EXPECT_EQ(readAll(key), c.bytes);
    EXPECT_EQ(modeOf(key), mode);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"real.key", "sifre.key"}));
}

INSTANTIATE_TEST_SUITE_P(Files, KeyFileTest,
                         ::testing::Values(KeyFileCase{"empty", {}, Private, "0 bayt"},
                                           KeyFileCase{"short", QByteArray(31, 'k'), Private, "31 bayt"},
                                           KeyFileCase{"long", QByteArray(33, 'k'), Private, "33 bayt"},
                                           KeyFileCase{"readableByOthers", QByteArray(32, 'k'),
                                                       Private | QFile::ReadGroup | QFile::ReadOther, "644"},
                                           KeyFileCase{"writableByGroup", QByteArray(32, 'k'),
                                                       Private | QFile::WriteGroup, "620"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(DataProtectionTest, KeyFileNamedByTheEnvironmentServesEveryone) {
    QTemporaryDir dir;
    const QString key = dir.filePath("paylasilan/sifre.key");
    ASSERT_EQ(::setenv("YOKLAMA_KEY_FILE", QFile::encodeName(key).constData(), 1), 0);
    const std::string stored = makeDataProtection()->protect("2024");
    ASSERT_EQ(::unsetenv("YOKLAMA_KEY_FILE"), 0);
    EXPECT_EQ(readAll(key).size(), 32) << "the key file is complete";
    EXPECT_EQ(modeOf(key), 0600u);
    EXPECT_EQ(QDir(dir.filePath("paylasilan")).entryList(QDir::Files), QStringList{"sifre.key"})
        << "nothing left beside it";
    // The explicit name reaches the same key: what the window stored, a scheduled
    // run reads.
    EXPECT_EQ(makeDataProtection(toPath(key))->unprotect(stored), "2024");
}

} // namespace
} // namespace yoklama::platform
