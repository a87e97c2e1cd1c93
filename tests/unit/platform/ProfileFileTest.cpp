#include "platform/ProfileFile.h"
#include "PosixPlatform.h"
#include "contract/ProfileFileContract.h"
#include "platform/Errors.h"
#include "qtpath/QtPath.h"
#include "support/OrdinaryUser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using yoklama::toPath;
using yoklama::platform::parseProfileInteger;
using yoklama::platform::ProfileFile;

// What every platform's settings file does; the cases below are POSIX's own.
namespace yoklama::contract {
INSTANTIATE_TYPED_TEST_SUITE_P(ProfileFileContract, ProfileFileContract, test::PosixPlatform);
} // namespace yoklama::contract

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

struct IntCase {
    const char* text;
    std::optional<int> expected;
};

void PrintTo(const IntCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class ProfileIntegerTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(ProfileIntegerTest, FollowsProfileIntegerRules) {
    EXPECT_EQ(parseProfileInteger(GetParam().text), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileIntegerTest,
                         ::testing::Values(IntCase{"42", 42}, IntCase{"-7", -7}, IntCase{"+5", 5},
                                           IntCase{"0", 0}, IntCase{"2147483647", 2147483647},
                                           IntCase{"-2147483648", std::numeric_limits<int>::min()},
                                           IntCase{"2147483648", std::nullopt}, IntCase{"0x3", 3},
                                           IntCase{"0X1f", 31}, IntCase{"0xFFFFFFFF", -1},
                                           IntCase{"0x100000000", std::nullopt}, IntCase{"0x", std::nullopt},
                                           IntCase{"0xg", std::nullopt}, IntCase{"", std::nullopt},
                                           IntCase{"12a", std::nullopt}, IntCase{"abc", std::nullopt},
                                           IntCase{"1.5", std::nullopt}, IntCase{"+-3", std::nullopt},
                                           IntCase{"-", std::nullopt},
                                           IntCase{"99999999999999999999", std::nullopt}));

// A write that fails half-way (here: the file size limit, as a full disk would)
// leaves the old file exactly as it was.
TEST(ProfileFileTest, FailedWriteLeavesTheOldFileIntact) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    const QByteArray original = "[READERS]\ncount=1\n[OUTPUT]\npath=/old/\n";
    writeAll(path, original);

    ProfileFile ini(toPath(path));
    const std::string value(100, 'v');
    for (int n = 0; n < 200; ++n)
        ini.writeString(std::string("S").append(std::to_string(n)), "k", value);

    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit tight = old;
    tight.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    EXPECT_THROW(ini.save(), yoklama::IoError);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);

    EXPECT_EQ(readAll(path), original);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.ini"});
}

// What the operator's account meets: the settings file is writable, the folder is not.
TEST(ProfileFileTest, ReadOnlyFolderIsWrittenInPlace) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("program");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/a.ini";
    writeAll(path, "[OUTPUT]\npath=/eski/uzun/bir/klasor/\n[X]\nk=v\n");
    yoklama::test::AsOrdinaryUser::share(dir.path());
    yoklama::test::AsOrdinaryUser::share(path);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    {
        yoklama::test::AsOrdinaryUser user;
        ProfileFile ini(toPath(path));
        ini.writeString("OUTPUT", "path", "/v/");
        ini.save();
    }
    EXPECT_EQ(readAll(path), "[OUTPUT]\npath=/v/\n\n\n[X]\nk=v\n");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"a.ini"});

    // A write that fails half-way puts the old text back.
    const QByteArray before = readAll(path);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit tight = old;
    tight.rlim_cur = 1024;
    {
        yoklama::test::AsOrdinaryUser user;
        ProfileFile ini(toPath(path));
        ini.writeString("OUTPUT", "path", std::string(4000, 'p'));
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
        EXPECT_THROW(ini.save(), yoklama::IoError);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    }
    EXPECT_EQ(readAll(path), before);

    // A read-only file in that folder is not written at all.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadOther);
    {
        yoklama::test::AsOrdinaryUser user;
        ProfileFile ini(toPath(path));
        ini.writeString("OUTPUT", "path", "/w/");
        EXPECT_THROW(ini.save(), yoklama::IoError);
    }
    EXPECT_EQ(readAll(path), before);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace
