#include "platform/SharedFile.h"
#include "TempFolder.h"
#include "WindowsPlatform.h"
#include "contract/SharedFileContract.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

namespace yoklama::contract {
// What every platform's data file does; the cases below are Windows's own.
INSTANTIATE_TYPED_TEST_SUITE_P(SharedFileContract, SharedFileContract, test::WindowsPlatform);
} // namespace yoklama::contract

namespace yoklama::platform {
namespace {

using test::readBytes;
using test::TempFolder;
using test::writeBytes;

std::string utf8Of(const std::filesystem::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

// A program that reads the file and lets nobody write it meanwhile (as payroll
// software reading the data file may: .NET's File.OpenRead shares reading
// only) keeps the lines out just as a writer would; the operator is told that
// such a reader may be the one, not only another writer. A reader that lets
// others write does not get in the way.
TEST(SharedFileTest, AReaderThatBarsWritingIsNamedAmongTheCauses) {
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
        EXPECT_NE(what.find(utf8Of(path) + " açılamadı (" +
                            std::string(test::WindowsPlatform::InUseByAnother) + "): "),
                  std::string::npos)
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

} // namespace
} // namespace yoklama::platform
