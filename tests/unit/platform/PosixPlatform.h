#pragma once

// What the POSIX tests give the platform interfaces' contract suites
// (contract/ContractPlatform.h).

#include "contract/ContractPlatform.h"
#include "platform/DataProtection.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace yoklama::test {

struct PosixPlatform {
    // A fresh folder of the test's own under the system's temporary folder.
    class TempFolder {
    public:
        TempFolder() {
            static int count = 0;
            const std::string name =
                "yoklama-çalışma-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
            m_path = std::filesystem::temp_directory_path() / name;
            std::filesystem::remove_all(m_path);
            std::filesystem::create_directories(m_path);
        }
        ~TempFolder() {
            std::error_code ec;
            std::filesystem::remove_all(m_path, ec);
        }
        TempFolder(const TempFolder&) = delete;
        TempFolder& operator=(const TempFolder&) = delete;

        const std::filesystem::path& path() const { return m_path; }

    private:
        std::filesystem::path m_path;
    };

    static std::string nameOf(const std::filesystem::path& path) { return path.string(); }
    static constexpr std::string_view NewFileLineEnd = "\n";
    static bool readsCodePage1254() { return true; }
    static constexpr std::string_view InUseByAnother = "dosya başka bir yazıcı tarafından kullanılıyor";
    static std::vector<std::pair<std::filesystem::path, std::string>> devices(const std::filesystem::path&) {
        return {{"/dev/null", "normal bir dosya değil (karakter aygıtı)"}};
    }
    // The open itself fails, with the system's reason.
    static std::string folderOpenReason() { return std::strerror(EISDIR); }
    // The key lives in a file of the folder given.
    static std::unique_ptr<platform::DataProtection> protection(const std::filesystem::path& folder) {
        return platform::makeDataProtection(folder / "sifre.key");
    }
    static constexpr std::string_view ProtectedPrefix = "P1:";
};

} // namespace yoklama::test
