#pragma once

// Speaks of QString in comments only; Quorvex and quint are names of ours.
#include <string>

namespace yoklama::platform {

inline int quintet(const std::string& Quorvex) {
    return static_cast<int>(Quorvex.size());
}

} // namespace yoklama::platform
