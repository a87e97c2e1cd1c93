// Controls made to differ from what the program calls, for check-controls
// under Windows: an in-process COM server of the four stand-in class
// identifiers whose objects only describe themselves. Their type
// information comes from a type library made from Controls.idl with one
// change per class (DifferingControls.cmake: a VARIANT* where the program
// sends a BSTR*, a missing method, another dispatch id and a result that is
// none, a class the library does not describe), embedded in this library.
//
// check-controls creates a control and reads its type information; it calls
// nothing. These objects refuse every call, so that a program that called
// them would fail rather than take them for the real ones. They have no
// IOleObject: a container creates such a control as it is, without a site.
//
// Registered by a test in place of the stand-ins and the stand-ins registered
// again after it; never registered by default (bin/com-servers.txt does not
// list it), and its type library is not registered: the interfaces' entries
// keep naming the stand-ins' own.
#include "ControlClassObjects.h"
#include "Controls.h"
#include "com/ServerModule.h"
#include "platform/win/WinText.h"

#include <iterator>
#include <vector>

#include <olectl.h>

namespace standins {
namespace {

namespace win = yoklama::platform::win;

// The dispatch view of the default interface of the class `clsid` in the
// embedded library, with a reference; null when the library does not describe
// the class.
ITypeInfo* describedInterface(const CLSID& clsid) {
    ITypeLib* library = com::embeddedTypeLibrary();
    ITypeInfo* coclass = nullptr;
    if (library == nullptr || FAILED(library->GetTypeInfoOfGuid(clsid, &coclass)) || coclass == nullptr)
        return nullptr;
    ITypeInfo* found = nullptr;
    TYPEATTR* attr = nullptr;
    if (SUCCEEDED(coclass->GetTypeAttr(&attr)) && attr != nullptr) {
        for (UINT i = 0; i < attr->cImplTypes && found == nullptr; ++i) {
            INT flags = 0;
            HREFTYPE ref = 0;
            if (FAILED(coclass->GetImplTypeFlags(i, &flags)) || (flags & IMPLTYPEFLAG_FDEFAULT) == 0 ||
                (flags & IMPLTYPEFLAG_FSOURCE) != 0 || FAILED(coclass->GetRefTypeOfImplType(i, &ref)))
                continue;
            coclass->GetRefTypeInfo(ref, &found);
        }
        coclass->ReleaseTypeAttr(attr);
    }
    coclass->Release();
    if (found == nullptr)
        return nullptr;
    // A dual interface has both views; a caller is given the dispatch one.
    TYPEATTR* kind = nullptr;
    if (SUCCEEDED(found->GetTypeAttr(&kind)) && kind != nullptr) {
        const bool vtable = kind->typekind == TKIND_INTERFACE;
        found->ReleaseTypeAttr(kind);
        HREFTYPE ref = 0;
        ITypeInfo* dispatch = nullptr;
        if (vtable && SUCCEEDED(found->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref)) &&
            SUCCEEDED(found->GetRefTypeInfo(ref, &dispatch)) && dispatch != nullptr) {
            found->Release();
            found = dispatch;
        }
    }
    return found;
}

class DescribedControl final : public com::DispatchBase {
public:
    explicit DescribedControl(const ControlClass& c) {
        CLSID clsid{};
        if (SUCCEEDED(CLSIDFromString(win::wide(c.clsid).c_str(), &clsid)))
            m_info = describedInterface(clsid);
    }
    ~DescribedControl() override {
        if (m_info != nullptr)
            m_info->Release();
    }
    DescribedControl(const DescribedControl&) = delete;
    DescribedControl& operator=(const DescribedControl&) = delete;

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr)
            return E_POINTER;
        *count = m_info != nullptr ? 1 : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** out) override {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        if (index != 0)
            return DISP_E_BADINDEX;
        if (m_info == nullptr)
            return TYPE_E_ELEMENTNOTFOUND;
        m_info->AddRef();
        *out = m_info;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override {
        for (UINT i = 0; ids != nullptr && i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    ITypeInfo* m_info = nullptr;
};

IDispatch* make(const void* context) {
    try {
        return new DescribedControl(*static_cast<const ControlClass*>(context));
    } catch (...) {
        return nullptr;
    }
}

com::ClassFactory g_factories[] = {
    {make, &ControlClasses[0]},
    {make, &ControlClasses[1]},
    {make, &ControlClasses[2]},
    {make, &ControlClasses[3]},
};
static_assert(std::size(g_factories) == ControlClasses.size());

std::vector<com::ServerClass> serverClasses() {
    std::vector<com::ServerClass> classes;
    for (const auto& c : ControlClasses)
        classes.push_back(
            {win::wide(c.clsid), win::wide(c.name) + L" (Yoklama differing stand-in)", {}, {}, false, 0});
    return classes;
}

} // namespace
} // namespace standins

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    return standins::controlClassObject(clsid, iid, out, standins::g_factories);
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
