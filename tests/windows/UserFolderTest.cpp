#include "platform/Process.h"
#include "platform/win/WinText.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace yoklama::platform {
namespace {

// The settings of an installed program are the user's: in the roaming
// application-data folder the user's environment names too.
TEST(UserFolderTest, IsAYoklamaFolderInTheUsersRoamingApplicationData) {
    wchar_t appData[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH);
    ASSERT_GT(n, 0u) << "no APPDATA in this session's environment";
    ASSERT_LT(n, static_cast<DWORD>(MAX_PATH));
    const std::string folder = userSettingsFolder();
    EXPECT_EQ(folder, win::utf8(appData) + "\\Yoklama");
    // A folder the user may make and write, not the program's own.
    ASSERT_TRUE(CreateDirectoryW(win::wide(folder).c_str(), nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS);
    const std::wstring probe = win::wide(folder) + L"\\probe.tmp";
    const HANDLE h =
        CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(DeleteFileW(probe.c_str()));
}

} // namespace
} // namespace yoklama::platform
