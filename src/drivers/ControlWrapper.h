#pragma once

#include "platform/Dispatch.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace yoklama {

// The kind an argument of this C++ type travels as: what a wrapper method
// hands over decides the VARTYPE the control receives.
template <class T> constexpr platform::DispatchKind argumentKind() {
    using U = std::remove_cvref_t<T>;
    using platform::DispatchKind;
    if constexpr (std::is_same_v<U, std::int32_t>)
        return DispatchKind::Integer;
    else if constexpr (std::is_same_v<U, std::int32_t*>)
        return DispatchKind::IntegerRef;
    else if constexpr (std::is_same_v<U, std::string>)
        return DispatchKind::Text;
    else if constexpr (std::is_same_v<U, std::string*>)
        return DispatchKind::TextRef;
    else if constexpr (std::is_same_v<U, platform::OleVariant*>)
        return DispatchKind::VariantRef;
    else
        return DispatchKind::Other;
}

// Whether the arguments are of the kinds the method declares, one by one.
template <const platform::DispatchMethod& M, class... A> constexpr bool sendsDeclaredKinds() {
    if (sizeof...(A) != M.count)
        return false;
    constexpr std::array<platform::DispatchKind, sizeof...(A)> sent{argumentKind<A>()...};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        if (sent[i] != M.arguments[i])
            return false;
    }
    return true;
}

// The base of the generated-style wrappers of the terminal controls: holds the
// control's dispatch interface and calls it by dispatch id. Each operation is
// called through its declaration (a DispatchMethod beside the wrapper), and
// the build refuses a call whose arguments are not of the declared kinds.
// FetchValues is the number of by-reference values of the control's record
// fetch.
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
    template <const platform::DispatchMethod& M, class... A> platform::OleVariant call(A&&... args) {
        static_assert(sendsDeclaredKinds<M, A...>(), "arguments must be of the kinds the method declares");
        std::array<platform::OleVariant, sizeof...(A)> a{platform::OleVariant(std::forward<A>(args))...};
        return m_control->invoke(M, a);
    }
    // A method whose result is the declared 16-bit boolean: any non-zero value
    // is success.
    template <const platform::DispatchMethod& M, class... A> bool callBool(A&&... args) {
        static_assert(M.result == platform::DispatchKind::Boolean);
        return platform::toBool(call<M>(std::forward<A>(args)...));
    }

    // A record fetch: the device number and the values by reference. The argument
    // list is built once per target array and reused for every record, since a
    // collection calls it once per record.
    template <const platform::DispatchMethod& M>
    bool fetchInto(std::int32_t device, std::int32_t (&v)[FetchValues]) {
        static_assert(M.count == FetchValues + 1 && M.arguments[0] == platform::DispatchKind::Integer);
        static_assert([] {
            for (std::size_t i = 1; i <= FetchValues; ++i) {
                if (M.arguments[i] != platform::DispatchKind::IntegerRef)
                    return false;
            }
            return true;
        }());
        if (m_fetchTarget != v || m_fetchDevice != device) {
            m_fetchArgs[0] = platform::OleVariant(device);
            for (std::size_t i = 0; i < FetchValues; ++i)
                m_fetchArgs[i + 1] = platform::OleVariant(&v[i]);
            m_fetchTarget = v;
            m_fetchDevice = device;
        }
        return platform::toBool(m_control->invoke(M, m_fetchArgs));
    }

private:
    std::unique_ptr<platform::DispatchObject> m_control;
    std::array<platform::OleVariant, FetchValues + 1> m_fetchArgs;
    const std::int32_t* m_fetchTarget = nullptr;
    std::int32_t m_fetchDevice = 0;
};

} // namespace yoklama
