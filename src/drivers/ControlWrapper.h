#pragma once

#include "platform/Dispatch.h"

#include <array>
#include <memory>
#include <string>

namespace yoklama {

// The base of the generated-style wrappers of the terminal controls: holds the
// control's dispatch interface and calls it by dispatch id. FetchValues is the
// number of by-reference values of the control's record fetch.
template <std::size_t FetchValues> class ControlWrapper {
public:
    // How many values the record fetch fills.
    static constexpr std::size_t FetchedValues = FetchValues;

    explicit ControlWrapper(std::unique_ptr<platform::DispatchObject> control)
        : m_control(std::move(control)) {}
    virtual ~ControlWrapper() = default;

    // The control's own text of its last failed call; empty when it gives none.
    std::string failureText() const { return m_control->lastFailureText(); }

protected:
    template <class... A> platform::OleVariant call(int dispId, A&&... args) {
        std::array<platform::OleVariant, sizeof...(A)> a{platform::OleVariant(std::forward<A>(args))...};
        return m_control->invoke(dispId, a);
    }
    template <class... A> bool callBool(int dispId, A&&... args) {
        return platform::toBool(call(dispId, std::forward<A>(args)...));
    }

    // A record fetch: the device number and the values by reference. The argument
    // list is built once per target array and reused for every record, since a
    // collection calls it once per record.
    bool fetchInto(int dispId, std::int32_t device, std::int32_t (&v)[FetchValues]) {
        if (m_fetchTarget != v || m_fetchDevice != device) {
            m_fetchArgs[0] = platform::OleVariant(device);
            for (std::size_t i = 0; i < FetchValues; ++i)
                m_fetchArgs[i + 1] = platform::OleVariant(&v[i]);
            m_fetchTarget = v;
            m_fetchDevice = device;
        }
        return platform::toBool(m_control->invoke(dispId, m_fetchArgs));
    }

private:
    std::unique_ptr<platform::DispatchObject> m_control;
    std::array<platform::OleVariant, FetchValues + 1> m_fetchArgs;
    const std::int32_t* m_fetchTarget = nullptr;
    std::int32_t m_fetchDevice = 0;
};

} // namespace yoklama
