#include "platform/ProfileFile.h"
#include "platform/Errors.h"
#include "qtconvert/QtConvert.h"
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

TEST(ProfileFileTest, NamesCompareWithoutCaseAndFirstDuplicateWins) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    writeAll(path, "[Output]\nPATH = first \npath=second\n[READERS]\nCount=0x2\n");
    ProfileFile ini(toPath(path));
    EXPECT_EQ(ini.readString("OUTPUT", "path", "d"), "first");
    EXPECT_EQ(ini.readInteger("readers", "COUNT", 1), 2);
    EXPECT_EQ(ini.readString("OUTPUT", "missing", "d"), "d");
    EXPECT_EQ(ini.readString("NOSECTION", "path", "d"), "d");
}

TEST(ProfileFileTest, LongValuesComeBackWith2047Characters) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    writeAll(path, "[S]\nk=" + QByteArray(5000, 'x') + "\nu=" + QByteArray(2046, 'y') + "\xC3\xA7\xC3\xA7\n");
    ProfileFile ini(toPath(path));
    EXPECT_EQ(ini.readString("S", "k", ""), std::string(2047, 'x'));
    EXPECT_TRUE(ini.isCut("S", "k"));
    // A two-byte character cut in half at the limit is dropped whole.
    EXPECT_EQ(ini.readString("S", "u", ""), std::string(2046, 'y'));
}

TEST(ProfileFileTest, GarbageAndBinaryBytesReadWithoutHarm) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    QByteArray junk("\xFF\xFE\x00garbage ]]] [[[\n=\n[S]\nk=\xE7\xFD\xF0\n[\nno equals\n", 40);
    junk += QByteArray(1000, '\0');
    writeAll(path, junk);
    ProfileFile ini(toPath(path));
    EXPECT_EQ(ini.readInteger("S", "missing", 9), 9);
}

TEST(ProfileFileTest, SaveKeepsKeysItDoesNotWriteAndReplacesTheFileWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    writeAll(path, "[OUTPUT]\ndesen=2\n[READER_9]\nmodel=Quorvex\n");
    {
        ProfileFile ini(toPath(path));
        ini.writeInteger("READERS", "count", 1);
        ini.writeString("output", "PATH", "/data/");
        ini.save();
    }
    ProfileFile again(toPath(path));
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
    for (const QString& path : {folder, dir.filePath("plainfile/sub.ini")}) {
        ProfileFile ini(toPath(path));
        ini.writeInteger("READERS", "count", 1);
        try {
            ini.save();
            FAIL() << "save succeeded for " << path.toStdString();
        } catch (const yoklama::IoError& e) {
            EXPECT_NE(std::string(e.what()).find(path.toStdString()), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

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

// Code page 1254 bytes of "C:\\Kayıtlar\\" and "Şube Kapısı", CR LF line ends as
// Windows writes them.
const QByteArray TurkishWindowsFile = "[OUTPUT]\r\npath=C:\\Kay\xFDtlar\\\r\n"
                                      "[READER_1]\r\nmodel=\xDEube Kap\xFDs\xFD\r\n";

struct EncodingCase {
    const char* name;
    QByteArray file;
    ProfileFile::Encoding encoding;
    const char* path;     // OUTPUT/path as read, UTF-8
    QByteArray afterSave; // the file after path := "/yeni/"
};

void PrintTo(const EncodingCase& c, std::ostream* os) {
    *os << c.name;
}

class ProfileEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(ProfileEncodingTest, KeepsTheEncodingOfTheFile) {
    const auto& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    writeAll(path, c.file);
    {
        ProfileFile ini(toPath(path));
        EXPECT_EQ(ini.encoding(), c.encoding);
        EXPECT_EQ(ini.readString("OUTPUT", "path", ""), c.path);
        // Writing back what was read changes nothing, to the byte.
        ini.writeString("OUTPUT", "path", c.path);
        if (auto model = ini.value("READER_1", "model"))
            ini.writeString("READER_1", "model", *model);
        ini.save();
    }
    EXPECT_EQ(readAll(path), c.file);
    {
        ProfileFile ini(toPath(path));
        ini.writeString("OUTPUT", "path", "/yeni/");
        ini.save();
    }
    EXPECT_EQ(readAll(path), c.afterSave);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProfileEncodingTest,
    ::testing::Values(
        EncodingCase{"codePage1254", TurkishWindowsFile, ProfileFile::Encoding::Windows1254,
                     "C:\\Kay\xC4\xB1tlar\\",
                     "[OUTPUT]\r\npath=/yeni/\r\n\r\n\r\n[READER_1]\r\nmodel=\xDEube Kap\xFDs\xFD\r\n"},
        EncodingCase{"utf8", "[OUTPUT]\npath=C:\\Kay\xC4\xB1tlar\\\n[READER_1]\nmodel=\xC5\x9Eube\n",
                     ProfileFile::Encoding::Utf8, "C:\\Kay\xC4\xB1tlar\\",
                     "[OUTPUT]\npath=/yeni/\n\n\n[READER_1]\nmodel=\xC5\x9Eube\n"},
        EncodingCase{"utf8Signature", "\xEF\xBB\xBF[OUTPUT]\r\npath=\xC4\xB1\r\n",
                     ProfileFile::Encoding::Utf8, "\xC4\xB1", "\xEF\xBB\xBF[OUTPUT]\r\npath=/yeni/\r\n"},
        EncodingCase{"ascii", "[OUTPUT]\npath=/veri/\n", ProfileFile::Encoding::Utf8, "/veri/",
                     "[OUTPUT]\npath=/yeni/\n"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ProfileFileTest, CodePage1254FileRefusesACharacterItCannotHold) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    writeAll(path, TurkishWindowsFile);
    ProfileFile ini(toPath(path));
    ini.writeString("READER_1", "model", "\xE6\x97\xA5\xE6\x9C\xAC"); // 日本
    try {
        ini.save();
        FAIL() << "a character outside the code page was written";
    } catch (const yoklama::IoError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(path.toStdString()), std::string::npos) << what;
        EXPECT_NE(what.find("\xE6\x97\xA5"), std::string::npos) << what;
    }
    EXPECT_EQ(readAll(path), TurkishWindowsFile);

    // Every Turkish letter fits.
    ini.writeString("READER_1", "model",
                    "\xC4\x9F\xC3\xBC\xC5\x9F\xC4\xB1\xC3\xB6\xC3\xA7\xC4\x9E\xC3\x9C"
                    "\xC5\x9E\xC4\xB0\xC3\x96\xC3\x87"); // ğüşıöçĞÜŞİÖÇ
    ini.save();
    EXPECT_TRUE(readAll(path).contains("model=\xF0\xFC\xFE\xFD\xF6\xE7\xD0\xDC\xDE\xDD\xD6\xC7\r\n"));
}

TEST(ProfileFileTest, TheLengthLimitCountsTheBytesOfTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    // 3000 dotless i in code page 1254: one byte each in the file, two in UTF-8.
    writeAll(path, "[S]\nk=" + QByteArray(3000, '\xFD') + "\n");
    ProfileFile ini(toPath(path));
    std::string expected;
    for (int n = 0; n < 2047; ++n)
        expected += "\xC4\xB1";
    EXPECT_EQ(ini.readString("S", "k", ""), expected);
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
