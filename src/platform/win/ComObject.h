#pragma once

#include "platform/Dispatch.h"
#include "platform/win/ControlSite.h"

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
// (its exception's description) or the system's. An object that supports
// error information for IDispatch (ISupportErrorInfo) gives its text of its
// last failure as the thread's error object after each call.
class ComObject final : public DispatchObject, public AutomationObject {
public:
    // Takes a reference of its own on the object. A control embedded as a
    // container holds one (see ControlHost) is closed and its site taken back
    // when this ends, before the last reference goes.
    explicit ComObject(IDispatch* object, std::unique_ptr<Embedding> embedding = nullptr);
    ~ComObject() override;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    OleVariant invoke(DispatchId member, std::span<OleVariant> args) override;
    // What the object's type information declares of its members.
    std::optional<std::vector<MemberDeclaration>> declarations() override;
    OleVariant call(std::string_view member, InvokeKind kind, std::span<OleVariant> args) override;
    // The description of the error object the last call left, empty when it
    // left none or the object gives no error information.
    std::string lastFailureText() const override { return m_lastFailure; }

    IDispatch* dispatch() const { return m_object; }

private:
    // locale: the one the call is made in (that of the name's look-up, for a
    // member called by name).
    OleVariant invokeAs(DISPID id, WORD flags, std::span<OleVariant> args, const std::string& what,
                        LCID locale);
    // The thread's error object after a call, taken (which clears it).
    void takeFailureText();

    IDispatch* m_object;
    std::unique_ptr<Embedding> m_embedding;
    bool m_givesErrorInfo = false;
    std::string m_lastFailure;
    // Names already looked up, compared without case as automation does.
    std::map<std::wstring, DISPID> m_ids;
};

} // namespace yoklama::platform::win
