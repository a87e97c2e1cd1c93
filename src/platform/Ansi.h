#pragma once

#include <string>
#include <string_view>

namespace yoklama::platform {

// Text for a library that takes the system's 8-bit code page: on Windows the
// ANSI code page, where a character it cannot hold becomes '?'; here the
// locale's, UTF-8, which holds every character.
std::string toAnsi(std::string_view utf8);

} // namespace yoklama::platform
