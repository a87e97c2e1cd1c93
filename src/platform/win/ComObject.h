#pragma once

#include "platform/Dispatch.h"

#include <map>
#include <span>
#include <string>
#include <string_view>

#include <windows.h>

#include <oaidl.h>

namespace yoklama::platform::win {

// A COM object through its IDispatch: a control called by dispatch id, or an
// automation object whose members are looked up by name. Holds one reference
// of its own. Failed calls raise DispatchError with the object's own text
// (its exception's description) or the system's.
class ComObject final : public DispatchObject, public AutomationObject {
public:
    // Takes a reference of its own on the object.
    explicit ComObject(IDispatch* object);
    ~ComObject() override;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    OleVariant invoke(int dispId, std::span<OleVariant> args) override;
    OleVariant call(std::string_view member, InvokeKind kind, std::span<OleVariant> args) override;

    IDispatch* dispatch() const { return m_object; }

private:
    OleVariant invokeAs(DISPID id, WORD flags, std::span<OleVariant> args, const std::string& what);

    IDispatch* m_object;
    // Names already looked up, compared without case as automation does.
    std::map<std::wstring, DISPID> m_ids;
};

} // namespace yoklama::platform::win
