#pragma once

#include "platform/Errors.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace yoklama::platform {

// The text of the DispatchError a call raises; a test failure when it raises
// none.
inline std::string failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const DispatchError& e) {
        return e.what();
    }
    ADD_FAILURE() << "no DispatchError";
    return {};
}

} // namespace yoklama::platform
