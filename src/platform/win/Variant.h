#pragma once

#include "platform/Dispatch.h"
#include "platform/OleVariant.h"

#include <memory>
#include <span>

#include <windows.h>

#include <oleauto.h>

namespace yoklama::platform::win {

// The VARIANT of a value, for a call's argument or a test's fixture; the
// caller clears it (VariantClear). Text becomes a BSTR, an array a SAFEARRAY
// of I4 when every item is an integer (of VARIANT otherwise) with the same
// lower bound, an object the IDispatch it wraps. A reference cannot be made
// here: CallArguments lends its own storage for the call. Raises
// DispatchError for what automation cannot carry.
void toVariant(const OleVariant& value, VARIANT& out);

// The value of a VARIANT: references followed, small integers widened, an
// object wrapped (with its own reference). Raises DispatchError for a kind the
// system has no value for.
OleVariant fromVariant(const VARIANT& v);

// An IDispatch as the system's automation object: members by dispatch id or
// by name. Holds a reference of its own.
std::shared_ptr<AutomationObject> wrapDispatch(IDispatch* object);

// The arguments of one IDispatch::Invoke: in reverse order, as automation
// passes them, references pointing into storage of its own that is copied
// back into the caller's values after the call (writeBack), so a callee never
// sees the caller's memory in a layout it does not expect.
class CallArguments {
public:
    explicit CallArguments(std::span<OleVariant> args);
    ~CallArguments();
    CallArguments(const CallArguments&) = delete;
    CallArguments& operator=(const CallArguments&) = delete;

    DISPPARAMS* params() { return &m_params; }
    // The callee's values of by-reference arguments, into the caller's.
    void writeBack();

private:
    std::span<OleVariant> m_args;
    std::unique_ptr<VARIANT[]> m_variants;   // reverse order
    std::unique_ptr<LONG[]> m_longs;         // by argument position
    std::unique_ptr<VARIANT[]> m_referenced; // by argument position
    std::unique_ptr<BSTR[]> m_texts;         // by argument position
    DISPPARAMS m_params{};
};

} // namespace yoklama::platform::win
