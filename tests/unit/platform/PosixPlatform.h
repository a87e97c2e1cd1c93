#pragma once

// What the POSIX tests give the platform interfaces' contract suites
// (contract/ContractPlatform.h).

#include "contract/ContractPlatform.h"
#include "platform/DataProtection.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdlib>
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

    // The environment's time locale; the install script generates tr_TR.UTF-8.
    static std::vector<contract::RegionalValues> regionalLocales() {
        return {{"C", "/", ":", "03/05/21", "08:07:09", "11/25/21", "18:30:05"},
                {"tr_TR.UTF-8", "-", ":", "05-03-2021", "08:07:09", "25-11-2021", "18:30:05"}};
    }
    // LC_ALL for the object's lifetime, whatever the process's own locale is.
    class LocaleInUse {
    public:
        explicit LocaleInUse(const std::string& locale) {
            if (const char* old = std::getenv("LC_ALL"))
                m_old = old;
            m_had = std::getenv("LC_ALL") != nullptr;
            setenv("LC_ALL", locale.c_str(), 1);
        }
        ~LocaleInUse() {
            if (m_had)
                setenv("LC_ALL", m_old.c_str(), 1);
            else
                unsetenv("LC_ALL");
        }
        LocaleInUse(const LocaleInUse&) = delete;
        LocaleInUse& operator=(const LocaleInUse&) = delete;

    private:
        std::string m_old;
        bool m_had = false;
    };

    // The executable's folder is the application object's.
    class Program {
    public:
        Program() {
            if (QCoreApplication::instance() == nullptr)
                m_app = std::make_unique<QCoreApplication>(s_argc, s_argv);
        }

    private:
        static inline char s_name[] = "platform_test";
        static inline char* s_argv[] = {s_name, nullptr};
        static inline int s_argc = 1;
        std::unique_ptr<QCoreApplication> m_app;
    };
    // The loader's own words, with the file's name.
    static std::vector<std::string> notALibraryWords(const std::filesystem::path& file) {
        return {nameOf(file)};
    }
};

} // namespace yoklama::test
