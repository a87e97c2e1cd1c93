// The four stand-in controls on Windows: one in-process COM server with a
// class per control, each object an IDispatch called by dispatch id, the way
// a host calls the controls it stands in for. Behind it are the same control
// objects the POSIX library hands out, so the dispatch ids, the results and
// the texts are the same.
//
// A call that raises comes back as DISP_E_EXCEPTION with the text as the
// exception's description. The control's text of its last failed operation
// (a refused connection, a terminal that did not answer) goes back, after
// every call, as the thread's error object (SetErrorInfo), or the thread's
// error object is cleared when there is none; the objects say so through
// ISupportErrorInfo for IDispatch.
#include "Controls.h"
#include "com/ServerModule.h"
#include "platform/Errors.h"
#include "platform/win/Variant.h"
#include "platform/win/WinText.h"

#include <memory>
#include <new>
#include <vector>

#include <olectl.h>

namespace standins {
namespace {

using yoklama::platform::DispatchObject;
using yoklama::platform::OleVariant;
namespace win = yoklama::platform::win;

// An argument the control has no value for, by its place as automation counts
// it (from the last argument).
struct BadArgument {
    UINT position;
};

// The arguments of one call in the control's order, first argument first;
// by-reference integers and variants point into storage of this call, copied
// to the caller's after the call.
class ServerArguments {
public:
    explicit ServerArguments(DISPPARAMS& params)
        : m_params(params), m_values(params.cArgs), m_integers(params.cArgs), m_variants(params.cArgs) {
        const UINT n = params.cArgs;
        for (UINT i = 0; i < n; ++i) {
            const VARIANT& v = at(i);
            try {
                if (v.vt == (VT_BYREF | VT_I4)) {
                    if (v.plVal == nullptr)
                        throw BadArgument{n - 1 - i};
                    m_integers[i] = *v.plVal;
                    m_values[i] = OleVariant(&m_integers[i]);
                } else if (v.vt == (VT_BYREF | VT_VARIANT)) {
                    if (v.pvarVal == nullptr)
                        throw BadArgument{n - 1 - i};
                    m_variants[i] = win::fromVariant(*v.pvarVal);
                    m_values[i] = OleVariant(&m_variants[i]);
                } else {
                    // Other references are read as the values they point at.
                    m_values[i] = win::fromVariant(v);
                }
            } catch (const yoklama::DispatchError&) {
                throw BadArgument{n - 1 - i};
            }
        }
    }

    std::span<OleVariant> values() { return m_values; }

    void writeBack() {
        for (UINT i = 0; i < m_params.cArgs; ++i) {
            VARIANT& v = at(i);
            if (v.vt == (VT_BYREF | VT_I4)) {
                *v.plVal = m_integers[i];
            } else if (v.vt == (VT_BYREF | VT_VARIANT)) {
                VARIANT fresh;
                win::toVariant(m_variants[i], fresh);
                VariantClear(v.pvarVal);
                *v.pvarVal = fresh;
            }
        }
    }

private:
    // Automation passes the last argument first.
    VARIANT& at(UINT i) { return m_params.rgvarg[m_params.cArgs - 1 - i]; }

    DISPPARAMS& m_params;
    std::vector<OleVariant> m_values;
    std::vector<std::int32_t> m_integers;
    std::vector<OleVariant> m_variants;
};

class ControlObject final : public com::DispatchBase, public ISupportErrorInfo {
public:
    ControlObject(std::unique_ptr<DispatchObject> control, std::wstring name)
        : m_control(std::move(control)), m_name(std::move(name)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return DispatchBase::QueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return DispatchBase::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return DispatchBase::Release(); }

    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override {
        return IsEqualIID(iid, IID_IDispatch) ? S_OK : S_FALSE;
    }

    // Controls are called by dispatch id; they have no names to look up.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override {
        for (UINT i = 0; ids != nullptr && i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* info, UINT* argError) override {
        if (!IsEqualIID(iid, IID_NULL))
            return DISP_E_UNKNOWNINTERFACE;
        if ((flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) == 0)
            return DISP_E_MEMBERNOTFOUND;
        DISPPARAMS none{};
        if (params == nullptr)
            params = &none;
        if (params->cNamedArgs != 0)
            return DISP_E_NONAMEDARGS;
        try {
            ServerArguments args(*params);
            OleVariant value;
            try {
                value = m_control->invoke(static_cast<int>(id), args.values());
            } catch (const std::exception& e) {
                com::setFailureText(m_control->lastFailureText(), m_name.c_str());
                return com::exception(info, m_name.c_str(), e.what());
            }
            args.writeBack();
            if (result != nullptr)
                win::toVariant(value, *result);
            com::setFailureText(m_control->lastFailureText(), m_name.c_str());
            return S_OK;
        } catch (const BadArgument& bad) {
            if (argError != nullptr)
                *argError = bad.position;
            return DISP_E_TYPEMISMATCH;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (const std::exception& e) {
            return com::exception(info, m_name.c_str(), e.what());
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

protected:
    void* otherInterface(REFIID iid) override {
        if (!IsEqualIID(iid, IID_ISupportErrorInfo))
            return nullptr;
        AddRef();
        return static_cast<ISupportErrorInfo*>(this);
    }

private:
    std::unique_ptr<DispatchObject> m_control;
    std::wstring m_name;
};

IDispatch* makeControl(const void* context) {
    const auto& c = *static_cast<const ControlClass*>(context);
    try {
        auto control = createControl(c.clsid);
        return control ? new ControlObject(std::move(control), win::wide(c.name)) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

com::ClassFactory g_factories[] = {
    {makeControl, &ControlClasses[0]},
    {makeControl, &ControlClasses[1]},
    {makeControl, &ControlClasses[2]},
    {makeControl, &ControlClasses[3]},
};
static_assert(std::size(g_factories) == ControlClasses.size());

std::vector<com::ServerClass> serverClasses() {
    std::vector<com::ServerClass> classes;
    for (const auto& c : ControlClasses)
        classes.push_back({win::wide(c.clsid), win::wide(c.name) + L" (Yoklama stand-in)", {}});
    return classes;
}

} // namespace
} // namespace standins

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    using namespace standins;
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    for (std::size_t i = 0; i < ControlClasses.size(); ++i) {
        CLSID id{};
        if (SUCCEEDED(CLSIDFromString(win::wide(ControlClasses[i].clsid).c_str(), &id)) &&
            IsEqualCLSID(clsid, id))
            return g_factories[i].QueryInterface(iid, out);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return standins::com::canUnloadNow();
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
    try {
        return standins::com::registerServer(standins::serverClasses());
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
    try {
        return standins::com::unregisterServer(standins::serverClasses());
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}
