#pragma once

#include "platform/Dispatch.h"

#include <array>
#include <memory>

namespace yoklama {

// The base of the generated-style wrappers of the terminal controls: holds the
// control's dispatch interface and calls it by dispatch id.
class ControlWrapper {
public:
    explicit ControlWrapper(std::unique_ptr<platform::DispatchObject> control)
        : m_control(std::move(control)) {}
    virtual ~ControlWrapper() = default;

protected:
    template <class... A> platform::OleVariant call(int dispId, A&&... args) {
        std::array<platform::OleVariant, sizeof...(A)> a{platform::OleVariant(std::forward<A>(args))...};
        return m_control->invoke(dispId, a);
    }
    template <class... A> bool callBool(int dispId, A&&... args) {
        return platform::toBool(call(dispId, std::forward<A>(args)...));
    }

private:
    std::unique_ptr<platform::DispatchObject> m_control;
};

} // namespace yoklama
