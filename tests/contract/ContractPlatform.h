#pragma once

// What a platform's test build gives the contract suites of the platform
// interfaces (the *Contract.h files beside this one). Each suite is a typed
// GoogleTest suite over a platform type P: the platform's tests instantiate it
// with their own P, so every platform passes the same cases, and only what the
// platform really does differently is named here. Standard C++ only: the
// Windows tests build without Qt.

#include <algorithm>
#include <concepts>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace yoklama::platform {
class DataProtection;
}

namespace yoklama::contract {

// What the regional settings give under one locale, for 2021-03-05 08:07:09
// and 2021-11-25 18:30:05 (a day and month that cannot be taken for each
// other, an hour after noon).
struct RegionalValues {
    std::string locale;
    std::string dateSeparator;
    std::string timeSeparator;
    std::string shortDate;
    std::string longTime;
    std::string lateShortDate;
    std::string lateLongTime;
};

template <class P>
concept ContractPlatform = requires(const typename P::TempFolder& folder, const std::filesystem::path& path) {
    // A fresh folder of the test's own, removed with everything in it when it
    // goes; its name has Turkish letters, so that every path passes through the
    // system's calls for names outside ASCII.
    { folder.path() } -> std::convertible_to<std::filesystem::path>;
    // The file name as the system's messages write it (UTF-8).
    { P::nameOf(path) } -> std::convertible_to<std::string>;
    // The line end of a settings file that save() creates.
    { P::NewFileLineEnd } -> std::convertible_to<std::string_view>;
    // Whether a file that is not UTF-8 is read in code page 1254 here: on
    // Windows only where the system's code page is that of Turkish.
    { P::readsCodePage1254() } -> std::same_as<bool>;
    // The system's words, in the refusal of an open, for a file that another
    // writer holds.
    { P::InUseByAnother } -> std::convertible_to<std::string_view>;
    // Names that are devices, not files, with the words that refuse them; some
    // are devices in every folder, as in this one.
    { P::devices(path) } -> std::same_as<std::vector<std::pair<std::filesystem::path, std::string>>>;
    // The reason an open of a folder gives (refusal() has words of its own
    // for a folder; an open may leave it to the system's).
    { P::folderOpenReason() } -> std::convertible_to<std::string>;
    // The current user's protection; a platform that keeps the key in a file
    // keeps it in this folder.
    { P::protection(path) } -> std::same_as<std::unique_ptr<platform::DataProtection>>;
    // How a protected value begins.
    { P::ProtectedPrefix } -> std::convertible_to<std::string_view>;
    // The locales a test can put the regional settings under, with what they
    // give there; a LocaleInUse puts the process under one for its lifetime.
    { P::regionalLocales() } -> std::same_as<std::vector<RegionalValues>>;
    requires std::constructible_from<typename P::LocaleInUse, const std::string&>;
    // What Library::executableFolder() needs of the process, for its
    // lifetime (the application object, where the folder is its).
    requires std::default_initializable<typename P::Program>;
    // Words the loader's refusal of a file that is no library has here.
    { P::notALibraryWords(path) } -> std::same_as<std::vector<std::string>>;
};

inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The names of what a folder holds, sorted: a temporary file left behind
// shows here.
inline std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace yoklama::contract
