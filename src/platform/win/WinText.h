#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <windows.h>

namespace yoklama::platform::win {

// UTF-8 to the system's wide text and back. Invalid UTF-8 becomes U+FFFD, as
// the system's own conversion makes it.
inline std::wstring wide(std::string_view utf8) {
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

inline std::string utf8(std::wstring_view text) {
    if (text.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

// A path for messages: UTF-8, whatever the ANSI code page is (path::string()
// would give the ANSI text, with '?' for what it cannot hold).
inline std::string pathText(const std::filesystem::path& path) {
    return utf8(std::wstring_view(path.native()));
}

// The ANSI code page's bytes of UTF-8 text, or nothing when the code page
// cannot hold one of its characters.
inline std::optional<std::string> toAnsiExactly(std::string_view text) {
    const std::wstring w = wide(text);
    if (w.empty())
        return std::string();
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()),
                                      nullptr, 0, nullptr, &usedDefault);
    if (usedDefault)
        return std::nullopt;
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()), out.data(), n,
                        nullptr, &usedDefault);
    if (usedDefault)
        return std::nullopt;
    return out;
}

// Text in the ANSI code page as UTF-8.
inline std::string fromAnsi(std::string_view bytes) {
    if (bytes.empty())
        return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), w.data(), n);
    return utf8(std::wstring_view(w));
}

// The system's text of an error code, in the user's language, UTF-8, without
// the line end the system appends; the code's number when it has no text.
inline std::string systemMessage(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n > 0 && buffer != nullptr ? std::wstring(buffer, n) : std::wstring();
    if (buffer != nullptr)
        LocalFree(buffer);
    while (!text.empty() &&
           (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    if (text.empty())
        return "hata " + std::to_string(code);
    return utf8(std::wstring_view(text));
}

} // namespace yoklama::platform::win
