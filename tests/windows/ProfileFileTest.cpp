#include "platform/ProfileFile.h"
#include "TempFolder.h"
#include "WindowsPlatform.h"
#include "contract/ProfileFileContract.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

namespace yoklama::contract {
// What every platform's settings file does; the cases below are Windows's own.
INSTANTIATE_TYPED_TEST_SUITE_P(ProfileFileContract, ProfileFileContract, test::WindowsPlatform);
} // namespace yoklama::contract

namespace yoklama::platform {
namespace {

using test::TempFolder;

// The name in a failure is as Windows writes it, also when it came with Qt's
// forward slashes (a full disk is told by the same words).
TEST(ProfileFileTest, FailuresNameTheFileAsWindowsWritesIt) {
    TempFolder dir;
    const auto folder = dir / L"klasör.ini";
    std::filesystem::create_directory(folder);
    const std::filesystem::path forwardSlashes(folder.generic_wstring());
    ASSERT_NE(forwardSlashes.native(), folder.native());
    ProfileFile ini(forwardSlashes);
    ini.writeInteger("READERS", "count", 1);
    const std::u8string name = folder.u8string();
    try {
        ini.save();
        FAIL() << "saved";
    } catch (const IoError& e) {
        EXPECT_NE(
            std::string(e.what()).find("Ayar dosyası yazılamadı: " + std::string(name.begin(), name.end())),
            std::string::npos)
            << e.what();
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

} // namespace
} // namespace yoklama::platform
