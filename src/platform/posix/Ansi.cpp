#include "platform/Ansi.h"

namespace yoklama::platform {

std::string toAnsi(std::string_view utf8) {
    return std::string(utf8);
}

} // namespace yoklama::platform
