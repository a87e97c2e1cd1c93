#pragma once

// What the Windows tests give the platform interfaces' contract suites
// (contract/ContractPlatform.h).

#include "LocaleExpectation.h"
#include "TempFolder.h"
#include "contract/ContractPlatform.h"
#include "platform/DataProtection.h"

namespace yoklama::test {

struct WindowsPlatform {
    using TempFolder = test::TempFolder;

    // As Windows writes a name: backslashes, also when it came with forward ones.
    static std::string nameOf(const std::filesystem::path& path) {
        const std::u8string name = std::filesystem::path(path).make_preferred().u8string();
        return std::string(name.begin(), name.end());
    }
    static constexpr std::string_view NewFileLineEnd = "\r\n";
    // The ANSI code page is the user's: 1254 on a Turkish Windows.
    static bool readsCodePage1254() { return expectedLocale() == "tr"; }
    static constexpr std::string_view InUseByAnother =
        "dosya başka bir program tarafından kullanılıyor: başka bir yazıcı ya da "
        "dosyayı yazılmasına izin vermeden okuyan bir program";
    // The system's device names are devices in every folder, the console too,
    // which cannot even be looked at without asking to read or write it.
    static std::vector<std::pair<std::filesystem::path, std::string>>
    devices(const std::filesystem::path& folder) {
        const std::string device = "normal bir dosya değil (karakter aygıtı)";
        return {
            {L"\\\\.\\NUL", device}, {folder / L"NUL", device}, {folder / L"CON", device}, {L"con", device}};
    }
    static std::string folderOpenReason() { return "normal bir dosya değil (klasör)"; }
    // The system keeps the user's key: the file is never made (DataProtectionTest).
    static std::unique_ptr<platform::DataProtection> protection(const std::filesystem::path& folder) {
        return platform::makeDataProtection(folder / L"sifre.key");
    }
    static constexpr std::string_view ProtectedPrefix = "D1:";

    // Wine takes the user's locale from the Linux locale the run starts in
    // (CMakeLists.txt): the one a test can use is that one.
    static std::vector<contract::RegionalValues> regionalLocales() {
        if (expectedLocale() == "tr")
            return {{"tr", ".", ":", "05.03.2021", "08:07:09", "25.11.2021", "18:30:05"}};
        if (expectedLocale() == "en")
            return {{"en", "/", ":", "3/5/2021", "8:07:09 AM", "11/25/2021", "6:30:05 PM"}};
        ADD_FAILURE() << "YOKLAMA_EXPECT_LOCALE is '" << expectedLocale() << "'";
        return {};
    }
    struct LocaleInUse {
        explicit LocaleInUse(const std::string& locale) {
            EXPECT_EQ(locale, expectedLocale()) << "the user's locale is the run's";
        }
    };
    // The executable's folder is the module's own: nothing to set up.
    struct Program {};
    static std::vector<std::string> notALibraryWords(const std::filesystem::path& file) {
        return {nameOf(file) + " yüklenemedi: ", "Windows kütüphanesi değil"};
    }
};

} // namespace yoklama::test
