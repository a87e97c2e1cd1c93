#pragma once

#include <string>
#include <string_view>

namespace yoklama::platform::posix {

// An strftime pattern with its composite conversions (%T, %R, %r, %D, %F)
// spelled out and the E and O modifiers dropped.
std::string expandTimeFormat(std::string_view format);

// The separator of a date or time pattern: the literal text between its first
// two conversions, as it stands (longer text and control characters too);
// fallback when the pattern names none (no text there, fewer than two
// conversions).
std::string separatorOf(std::string_view format, std::string_view fallback);

} // namespace yoklama::platform::posix
