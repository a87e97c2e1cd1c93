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
};

} // namespace yoklama::test
