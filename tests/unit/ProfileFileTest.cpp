/*
 * Checks the integer parser and the INI file class on real files in temporary folders. Writes are
 * gathered in the ProfileFile object and reach the disk with save, which either replaces the file
 * whole or throws IoError and leaves what was there. Results of a save are therefore read back
 * from the disk, through a new object or as raw bytes.
 */
#include "platform/ProfileFile.h"
#include "platform/Errors.h"

#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using yoklama::platform::parseProfileInteger;
using yoklama::platform::ProfileFile;

namespace {

// Uses EXPECT because GoogleTest's ASSERT macros return without a value and so fit only void
// functions.
QByteArray readAll(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// The bytes are surely in the file only after return, when the QFile closes. A failed ASSERT
// leaves this helper, not the calling test.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

struct IntCase {
    const char* text;
    // Empty when the text must be refused as a number.
    std::optional<int> expected;
};

// The quotes keep the empty text visible in a failure message.
void PrintTo(const IntCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class ProfileIntegerTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(ProfileIntegerTest, FollowsProfileIntegerRules) {
    EXPECT_EQ(parseProfileInteger(GetParam().text), GetParam().expected) << GetParam().text;
}

// Hexadecimal may fill all 32 bits and is then taken as signed, so 0xFFFFFFFF gives -1, while
// 0x100000000 needs a 33rd bit and is refused. Decimal must fit the int itself: 2147483648 is one
// too many. Trailing characters, as in 12a, refuse the whole text.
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

TEST(ProfileFileTest, NamesCompareWithoutCaseAndFirstDuplicateWins) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    // The spaces around "first" must be trimmed, and the two path keys differ only in case, so
    // they count as duplicates.
    writeAll(path, "[Output]\nPATH = first \npath=second\n[READERS]\nCount=0x2\n");
    ProfileFile ini(path);
    EXPECT_EQ(ini.readString("OUTPUT", "path", "d"), "first");
    EXPECT_EQ(ini.readInteger("readers", "COUNT", 1), 2);
    EXPECT_EQ(ini.readString("OUTPUT", "missing", "d"), "d");
    EXPECT_EQ(ini.readString("NOSECTION", "path", "d"), "d");
}

TEST(ProfileFileTest, LongValuesComeBackWith2047Characters) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    // The limit counts bytes: after 2046 y, byte 2047 is only the first half of a two-byte
    // character, so 2046 remain.
    writeAll(path, "[S]\nk=" + QByteArray(5000, 'x') + "\nu=" + QByteArray(2046, 'y') + "\xC3\xA7\xC3\xA7\n");
    ProfileFile ini(path);
    EXPECT_EQ(ini.readString("S", "k", ""), std::string(2047, 'x'));
    // A two-byte character cut in half at the limit is dropped whole.
    EXPECT_EQ(ini.readString("S", "u", ""), std::string(2046, 'y'));
}

TEST(ProfileFileTest, GarbageAndBinaryBytesReadWithoutHarm) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    // The length is passed because the third byte is zero, which would otherwise end the array
    // there.
    QByteArray junk("\xFF\xFE\x00garbage ]]] [[[\n=\n[S]\nk=\xE7\xFD\xF0\n[\nno equals\n", 40);
    junk += QByteArray(1000, '\0');
    writeAll(path, junk);
    ProfileFile ini(path);
    // Section S does occur in the junk, but the key does not, so the default 9 comes back.
    EXPECT_EQ(ini.readInteger("S", "missing", 9), 9);
}

TEST(ProfileFileTest, SaveKeepsKeysItDoesNotWriteAndReplacesTheFileWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    writeAll(path, "[OUTPUT]\ndesen=2\n[READER_9]\nmodel=Quorvex\n");
    {
        ProfileFile ini(path);
        ini.writeInteger("READERS", "count", 1);
        // Written in other case than the file's [OUTPUT], so the value must join the section that
        // already holds desen.
        ini.writeString("output", "PATH", "/data/");
        ini.save();
    }
    ProfileFile again(path);
    EXPECT_EQ(again.readInteger("OUTPUT", "desen", 1), 2);
    EXPECT_EQ(again.readString("READER_9", "model", ""), "Quorvex");
    EXPECT_EQ(again.readString("OUTPUT", "path", ""), "/data/");
    EXPECT_EQ(again.readInteger("READERS", "count", 0), 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.ini"})
        << "no temporary file left behind";
}

TEST(ProfileFileTest, SaveFailuresNameTheFile) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("isafolder.ini");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeAll(dir.filePath("plainfile"), "x");
    // Two ways to make saving impossible: the target is itself a folder, or its parent is a plain
    // file.
    for (const QString& path : {folder, dir.filePath("plainfile/sub.ini")}) {
        ProfileFile ini(path);
        ini.writeInteger("READERS", "count", 1);
        try {
            ini.save();
            FAIL() << "save succeeded for " << path.toStdString();
        } catch (const yoklama::IoError& e) {
            EXPECT_NE(std::string(e.what()).find(path.toStdString()), std::string::npos) << e.what();
        }
    }
    // The failed save must not have replaced or removed the folder.
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// A write that fails half-way (here: the file size limit, as a full disk would)
// leaves the old file exactly as it was.
TEST(ProfileFileTest, FailedWriteLeavesTheOldFileIntact) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    const QByteArray original = "[READERS]\ncount=1\n[OUTPUT]\npath=/old/\n";
    writeAll(path, original);

    ProfileFile ini(path);
    const std::string value(100, 'v');
    // 200 values of 100 characters make over 20,000 bytes, far beyond the 4096 allowed below, so
    // the write breaks off midway.
    for (int n = 0; n < 200; ++n)
        ini.writeString(std::string("S").append(std::to_string(n)), "k", value);

    // By default SIGXFSZ ends the process at the limit; ignored, it lets the write return an error
    // that save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit tight = old;
    // Only the soft limit is lowered; an unprivileged process could not raise a lowered hard limit
    // again.
    tight.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    // EXPECT, not ASSERT, so that the limit is restored even if nothing is thrown; it applies to
    // every file this process writes.
    EXPECT_THROW(ini.save(), yoklama::IoError);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);

    EXPECT_EQ(readAll(path), original);
    // The partly written temporary file must be gone as well.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.ini"});
}

} // namespace
