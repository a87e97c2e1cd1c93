#include "platform/Ansi.h"

#include "platform/win/WinText.h"

namespace yoklama::platform {

std::string toAnsi(std::string_view utf8) {
    const std::wstring w = win::wide(utf8);
    if (w.empty())
        return {};
    // No best fit: a character the code page lacks becomes '?', not a
    // look-alike that would pass for the real one.
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()),
                                      nullptr, 0, "?", nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()), out.data(), n,
                        "?", nullptr);
    return out;
}

} // namespace yoklama::platform
