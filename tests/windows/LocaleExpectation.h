#pragma once

#include <cstdlib>
#include <string>

namespace yoklama::test {

// Which Windows the run stands for: "tr" or "en", set by the test's entry in
// CMakeLists.txt together with the locale Wine takes the user's settings from.
inline std::string expectedLocale() {
    const char* v = std::getenv("YOKLAMA_EXPECT_LOCALE");
    return v != nullptr ? v : "";
}

} // namespace yoklama::test
