#include "platform/LocalTime.h"

namespace yoklama::platform {

std::tm localTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

} // namespace yoklama::platform
