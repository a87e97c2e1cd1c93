#include "platform/SharedFile.h"
#include "TempFolder.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

namespace yoklama::platform {
namespace {

using test::readBytes;
using test::TempFolder;
using test::writeBytes;

std::string utf8Of(const std::filesystem::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

const std::string InUseByAnother = "dosya başka bir program tarafından kullanılıyor: başka bir yazıcı ya da "
                                   "dosyayı yazılmasına izin vermeden okuyan bir program";

// Others may read the file while it is open; nobody else may write it, a
// second open of our own included, until it is closed.
TEST(SharedAppendFileTest, ASecondWriterIsRefusedAndReadersAreNot) {
    TempFolder dir;
    const auto path = dir / L"veri.txt";
    SharedAppendFile first;
    first.open(path);
    EXPECT_TRUE(first.createdByOpen());
    first.append("1;2\r\n", 5);

    SharedAppendFile second;
    try {
        second.open(path);
        FAIL() << "the second writer was let in";
    } catch (const IoError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(utf8Of(path) + " açılamadı (" + InUseByAnother + "): "), std::string::npos)
            << what;
    }
    EXPECT_FALSE(second.isOpen());
    EXPECT_EQ(readBytes(path), "1;2\r\n") << "a reader sees what was appended";

    first.close();
    second.open(path);
    EXPECT_FALSE(second.createdByOpen());
    EXPECT_EQ(second.size(), 5);
}

// A program that reads the file and lets nobody write it meanwhile (as payroll
// software reading the data file may: .NET's File.OpenRead shares reading
// only) keeps the lines out just as a writer would; the operator is told that
// such a reader may be the one, not only another writer. A reader that lets
// others write does not get in the way.
TEST(SharedAppendFileTest, AReaderThatBarsWritingIsNamedAmongTheCauses) {
    TempFolder dir;
    const auto path = dir / L"veri.txt";
    writeBytes(path, "1;2\r\n");
    const HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    SharedAppendFile f;
    try {
        f.open(path);
        FAIL() << "opened while a reader bars writing";
    } catch (const IoError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(utf8Of(path) + " açılamadı (" + InUseByAnother + "): "), std::string::npos)
            << what;
    }
    CloseHandle(reader);

    const HANDLE sharing = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(sharing, INVALID_HANDLE_VALUE);
    f.open(path);
    f.append("3;4\r\n", 5);
    f.close();
    CloseHandle(sharing);
    EXPECT_EQ(readBytes(path), "1;2\r\n3;4\r\n");
}

struct LastLineCase {
    const char* name;
    std::string before;
    SharedAppendFile::LastLine lastLine;
    std::string after; // once "x\r\n" is appended
};

void PrintTo(const LastLineCase& c, std::ostream* os) {
    *os << c.name;
}

class LastLineTest : public ::testing::TestWithParam<LastLineCase> {};

TEST_P(LastLineTest, OpenEndsAnUnfinishedLastLineOnlyWhenAsked) {
    const auto& c = GetParam();
    TempFolder dir;
    const auto path = dir / L"yedek.txt";
    writeBytes(path, c.before);
    SharedAppendFile f;
    f.open(path, c.lastLine);
    EXPECT_TRUE(f.readable());
    EXPECT_EQ(f.readTail(100), readBytes(path));
    f.append("x\r\n", 3);
    EXPECT_EQ(f.size(), static_cast<std::int64_t>(c.after.size()));
    f.close();
    EXPECT_EQ(readBytes(path), c.after);
}

using LL = SharedAppendFile::LastLine;
INSTANTIATE_TEST_SUITE_P(Files, LastLineTest,
                         ::testing::Values(LastLineCase{"empty", "", LL::End, "x\r\n"},
                                           LastLineCase{"whole", "a\r\n", LL::End, "a\r\nx\r\n"},
                                           LastLineCase{"unfinished", "a", LL::End, "a\r\nx\r\n"},
                                           LastLineCase{"halfLineEnd", "a\r", LL::End, "a\r\nx\r\n"},
                                           LastLineCase{"unfinishedKept", "a", LL::Keep, "ax\r\n"}),
                         [](const auto& p) { return std::string(p.param.name); });

// A line the other file refused is taken back; the file keeps its earlier
// lines whole, and nothing beyond its start can be withdrawn.
TEST(SharedAppendFileTest, WithdrawsAndCutsBackToWholeLines) {
    TempFolder dir;
    const auto path = dir / L"veri.txt";
    SharedAppendFile f;
    f.open(path);
    f.append("1;a\r\n", 5);
    f.append("2;b\r\n", 5);
    EXPECT_EQ(f.readTail(3), "b\r\n");
    EXPECT_EQ(f.readTail(100), "1;a\r\n2;b\r\n");
    EXPECT_TRUE(f.withdraw(5));
    EXPECT_EQ(f.size(), 5);
    EXPECT_EQ(readBytes(path), "1;a\r\n");
    EXPECT_FALSE(f.withdraw(6));
    EXPECT_EQ(readBytes(path), "1;a\r\n");
    f.append("3;c", 3);
    f.cutTo(5);
    EXPECT_THROW(f.cutTo(6), IoError) << "never beyond the end";
    f.append("4;d\r\n", 5);
    f.sync();
    f.close();
    EXPECT_EQ(readBytes(path), "1;a\r\n4;d\r\n");
}

// Only a file on a disk takes lines: a folder or a device is refused by name,
// before anything is written.
TEST(SharedAppendFileTest, RefusesWhatIsNoRegularFile) {
    TempFolder dir;
    std::filesystem::create_directory(dir / L"klasör");
    struct Case {
        std::filesystem::path path;
        const char* reason;
    };
    // The system's device names are devices in every folder, the console
    // too, which cannot even be looked at without asking to read or write it.
    for (const Case& c : {Case{dir / L"klasör", "normal bir dosya değil (klasör)"},
                          Case{L"\\\\.\\NUL", "normal bir dosya değil (karakter aygıtı)"},
                          Case{dir / L"NUL", "normal bir dosya değil (karakter aygıtı)"},
                          Case{dir / L"CON", "normal bir dosya değil (karakter aygıtı)"},
                          Case{L"con", "normal bir dosya değil (karakter aygıtı)"}}) {
        EXPECT_EQ(SharedAppendFile::refusal(c.path), c.reason) << utf8Of(c.path);
        SharedAppendFile f;
        try {
            f.open(c.path);
            FAIL() << "opened " << utf8Of(c.path);
        } catch (const IoError& e) {
            EXPECT_EQ(std::string(e.what()), utf8Of(c.path) + " açılamadı: " + c.reason);
        }
        EXPECT_FALSE(f.isOpen());
    }
    EXPECT_EQ(SharedAppendFile::refusal(dir / L"yok.txt"), "");
    writeBytes(dir / L"var.txt", "");
    EXPECT_EQ(SharedAppendFile::refusal(dir / L"var.txt"), "");
}

TEST(SharedAppendFileTest, AFileThatCannotBeCreatedIsReportedByName) {
    TempFolder dir;
    const auto path = dir / L"olmayan klasör" / L"veri.txt";
    SharedAppendFile f;
    try {
        f.open(path);
        FAIL() << "opened";
    } catch (const IoError& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.rfind(utf8Of(path) + " açılamadı: ", 0), 0u) << what;
        EXPECT_GT(what.size(), utf8Of(path).size() + 13) << "the system's reason follows";
    }
}

} // namespace
} // namespace yoklama::platform
