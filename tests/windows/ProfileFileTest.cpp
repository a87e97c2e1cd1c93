#include "platform/ProfileFile.h"
#include "LocaleExpectation.h"
#include "TempFolder.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

namespace yoklama::platform {
namespace {

using test::readBytes;
using test::TempFolder;
using test::writeBytes;

std::size_t filesIn(const std::filesystem::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

TEST(ProfileFileTest, NamesCompareWithoutCaseAndFirstDuplicateWins) {
    TempFolder dir;
    writeBytes(dir / L"a.ini", "[Output]\npath = first \npath=second\n[READERS]\nCount=0x2\n");
    ProfileFile ini(dir / L"a.ini");
    EXPECT_EQ(ini.readString("OUTPUT", "path", "d"), "first");
    EXPECT_EQ(ini.readInteger("readers", "COUNT", 1), 2);
    EXPECT_EQ(ini.readString("OUTPUT", "missing", "d"), "d");
    EXPECT_EQ(ini.readString("NOSECTION", "path", "d"), "d");
    EXPECT_EQ(ini.readInteger("READERS", "count", 0), 2);
}

TEST(ProfileFileTest, LongValuesComeBackWith2047Characters) {
    TempFolder dir;
    writeBytes(dir / L"a.ini", "[S]\nk=" + std::string(5000, 'x') + "\nu=" + std::string(2046, 'y') + "çç\n");
    ProfileFile ini(dir / L"a.ini");
    EXPECT_EQ(ini.readString("S", "k", ""), std::string(2047, 'x'));
    EXPECT_TRUE(ini.isCut("S", "k"));
    // A two-byte character cut in half at the limit is dropped whole.
    EXPECT_EQ(ini.readString("S", "u", ""), std::string(2046, 'y'));
}

// The limit counts the file's bytes: a dotless i is one byte in code page 1254
// and two in UTF-8.
TEST(ProfileFileTest, TheLengthLimitCountsTheBytesOfTheFile) {
    if (test::expectedLocale() != "tr")
        GTEST_SKIP() << "a Turkish Windows only";
    TempFolder dir;
    writeBytes(dir / L"a.ini", "[S]\nk=" + std::string(3000, '\xFD') + "\n");
    ProfileFile ini(dir / L"a.ini");
    std::string expected;
    for (int n = 0; n < 2047; ++n)
        expected += "ı";
    EXPECT_EQ(ini.readString("S", "k", ""), expected);
    EXPECT_TRUE(ini.isCut("S", "k"));
}

// Nothing after a NUL byte reaches the reader, and where it stands is told,
// unless only NUL bytes pad the end of the file.
TEST(ProfileFileTest, ANulByteEndsWhatIsReadAndIsToldUnlessItOnlyPads) {
    struct Case {
        std::string bytes;
        long long nulOffset;
    };
    for (const Case& c : {Case{std::string("[S]\nk=v\n\0[T]\nm=w\n", 17), 8},
                          Case{"[S]\nk=v\n[T]\nm=w\n" + std::string(100, '\0'), -1}}) {
        TempFolder dir;
        writeBytes(dir / L"a.ini", c.bytes);
        ProfileFile ini(dir / L"a.ini");
        EXPECT_EQ(ini.nulOffset(), c.nulOffset);
        EXPECT_EQ(ini.readString("S", "k", ""), "v");
        EXPECT_EQ(ini.hasSection("T"), c.nulOffset < 0);
    }
}

// A settings file of a Turkish Windows is in code page 1254: read as such,
// kept byte for byte while nothing changes, and written back in it; a
// character the code page lacks is refused before anything is written.
TEST(ProfileFileTest, ACodePage1254FileKeepsItsBytesAndItsCodePage) {
    if (test::expectedLocale() != "tr")
        GTEST_SKIP() << "a Turkish Windows only";
    TempFolder dir;
    const auto path = dir / L"ayarlar.ini";
    const std::string original =
        "[OUTPUT]\r\npath = C:\\Veri\\\xDE\xFD\xF0 \r\n; yorum\r\n[READERS]\r\ncount=1\r\n";
    writeBytes(path, original);
    {
        ProfileFile ini(path);
        EXPECT_EQ(ini.encoding(), ProfileFile::Encoding::Windows1254);
        EXPECT_EQ(ini.readString("OUTPUT", "path", ""), "C:\\Veri\\Şığ");
        ini.writeString("OUTPUT", "path", "C:\\Veri\\Şığ");
        ini.save();
        EXPECT_EQ(readBytes(path), original) << "an unchanged file keeps its bytes";
        EXPECT_EQ(ini.fingerprint(), ProfileFile(path).fingerprint());

        ini.writeString("OUTPUT", "path", "C:\\Yeni\\Ğü");
        try {
            ini.writeString("READER_1", "model", "a中");
            ini.save();
            FAIL() << "saved a character code page 1254 lacks";
        } catch (const IoError& e) {
            EXPECT_NE(std::string(e.what()).find("“中” karakteri dosyanın kod sayfasında (Windows 1254) yok"),
                      std::string::npos)
                << e.what();
        }
        EXPECT_EQ(readBytes(path), original);
    }
    ProfileFile ini(path);
    ini.writeString("OUTPUT", "path", "C:\\Yeni\\Ğü");
    ini.save();
    const std::string saved = readBytes(path);
    EXPECT_NE(saved.find("path=C:\\Yeni\\\xD0\xFC\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("count=1\r\n"), std::string::npos) << saved;
    EXPECT_EQ(ProfileFile(path).readString("OUTPUT", "path", ""), "C:\\Yeni\\Ğü");
    EXPECT_EQ(ini.fingerprint(), ProfileFile(path).fingerprint()) << "what a later read sees";
    EXPECT_EQ(filesIn(dir.path()), 1u) << "no temporary file left behind";
}

// A UTF-8 file stays UTF-8 with its signature and its line ends.
TEST(ProfileFileTest, AUtf8FileKeepsItsSignatureAndLineEnds) {
    TempFolder dir;
    const auto path = dir / L"a.ini";
    writeBytes(path, "\xEF\xBB\xBF[S]\nk=şık\n");
    ProfileFile ini(path);
    EXPECT_EQ(ini.encoding(), ProfileFile::Encoding::Utf8);
    EXPECT_EQ(ini.readString("S", "k", ""), "şık");
    const std::string before = ini.fingerprint();
    ini.writeString("S", "m", "中");
    ini.save();
    EXPECT_EQ(readBytes(path), "\xEF\xBB\xBF[S]\nk=şık\nm=中\n");
    EXPECT_NE(ini.fingerprint(), before);
    EXPECT_EQ(ini.fingerprint(), ProfileFile(path).fingerprint());
}

TEST(ProfileFileTest, AMissingFileReadsEmptyAndIsCreatedBySave) {
    TempFolder dir;
    const auto path = dir / L"yeni.ini";
    ProfileFile ini(path);
    EXPECT_EQ(ini.fingerprint(), ProfileFile::AbsentFingerprint);
    EXPECT_EQ(ini.readError(), "");
    ini.writeInteger("READERS", "count", 0);
    ini.save();
    EXPECT_EQ(readBytes(path), "[READERS]\r\ncount=0\r\n") << "a new file has the system's line ends";

    // A file that came with LF keeps it.
    writeBytes(dir / L"lf.ini", "[READERS]\ncount=1\n");
    ProfileFile lf(dir / L"lf.ini");
    lf.writeInteger("READERS", "count", 2);
    lf.save();
    EXPECT_EQ(readBytes(dir / L"lf.ini"), "[READERS]\ncount=2\n");
}

// A folder where the file should be is refused by name on reading and on
// saving; a path through a file cannot be saved; nothing is written over. The
// name is as Windows writes it, also when it came with Qt's forward slashes
// (a full disk is told by the same words).
TEST(ProfileFileTest, FailuresNameTheFile) {
    TempFolder dir;
    const auto folder = dir / L"klasör.ini";
    std::filesystem::create_directory(folder);
    writeBytes(dir / L"düz", "x");
    {
        ProfileFile ini(folder);
        EXPECT_EQ(ini.readError(), "normal bir dosya değil (klasör)");
    }
    const std::filesystem::path forwardSlashes(folder.generic_wstring());
    ASSERT_NE(forwardSlashes.native(), folder.native());
    for (const auto& given : {folder, dir / L"düz" / L"alt.ini", forwardSlashes}) {
        const std::filesystem::path path = std::filesystem::path(given).make_preferred();
        ProfileFile ini(given);
        ini.writeInteger("READERS", "count", 1);
        const std::u8string name = path.u8string();
        try {
            ini.save();
            FAIL() << "saved";
        } catch (const IoError& e) {
            EXPECT_NE(std::string(e.what()).find("Ayar dosyası yazılamadı: " +
                                                 std::string(name.begin(), name.end())),
                      std::string::npos)
                << e.what();
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(readBytes(dir / L"düz"), "x");
}

} // namespace
} // namespace yoklama::platform
