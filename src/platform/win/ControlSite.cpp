#include "platform/win/ControlSite.h"

#include "platform/Errors.h"
#include "platform/win/WinText.h"

#include <atomic>
#include <cstdio>
#include <new>
#include <string>

#include <ocidl.h>
#include <olectl.h>

// COM objects go by Release, never by delete through an interface pointer.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace yoklama::platform::win {

// The client site of one control: where the control asks its container's
// ambient properties. The container has no window and shows nothing, so the
// site answers only what a control asks before its first call: it runs for a
// user (not in a designer), in the user's locale, and draws no grab handles or
// hatching; every other ambient property is not there, so the control takes
// its own default.
class ControlSite final : public IOleClientSite, public IDispatch {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite))
            *out = static_cast<IOleClientSite*>(this);
        else if (IsEqualIID(iid, IID_IDispatch))
            *out = static_cast<IDispatch*>(this);
        else
            *out = nullptr;
        if (*out == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refs); }
    ULONG STDMETHODCALLTYPE Release() override {
        const long n = --m_refs;
        if (n == 0)
            delete this;
        return static_cast<ULONG>(n);
    }

    // IOleClientSite: nothing is saved, named, contained or shown.
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** out) override {
        if (out != nullptr)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** out) override {
        if (out != nullptr)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IDispatch: the ambient properties, by their dispatch ids.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
        if (out != nullptr)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override {
        for (UINT i = 0; ids != nullptr && i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT*) override {
        if ((flags & DISPATCH_PROPERTYGET) == 0 || (params != nullptr && params->cArgs != 0))
            return DISP_E_MEMBERNOTFOUND;
        VARIANT value;
        VariantInit(&value);
        switch (id) {
        case DISPID_AMBIENT_USERMODE:
            value.vt = VT_BOOL;
            value.boolVal = VARIANT_TRUE;
            break;
        case DISPID_AMBIENT_LOCALEID:
            value.vt = VT_I4;
            value.lVal = static_cast<LONG>(GetUserDefaultLCID());
            break;
        case DISPID_AMBIENT_UIDEAD:
        case DISPID_AMBIENT_SHOWGRABHANDLES:
        case DISPID_AMBIENT_SHOWHATCHING:
            value.vt = VT_BOOL;
            value.boolVal = VARIANT_FALSE;
            break;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
        if (result == nullptr)
            return E_POINTER;
        *result = value;
        return S_OK;
    }

private:
    ~ControlSite() = default;
    std::atomic<long> m_refs{1};
};

namespace {

std::string hresultText(HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    return code;
}

DispatchError stepFailed(std::string_view what, const char* step, HRESULT hr) {
    return DispatchError("Denetim başlatılamadı: " + std::string(what) + " (" + step + ": " +
                         systemMessage(static_cast<DWORD>(hr)) + " " + hresultText(hr) + ")");
}

} // namespace

std::unique_ptr<Embedding> Embedding::embed(IUnknown* control, std::string_view what) {
    IOleObject* object = nullptr;
    if (FAILED(control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object))) ||
        object == nullptr)
        return nullptr;
    ControlSite* site = new (std::nothrow) ControlSite();
    if (site == nullptr) {
        object->Release();
        throw DispatchError("Denetim başlatılamadı: " + std::string(what) + " (bellek yetmedi)");
    }
    std::unique_ptr<Embedding> embedding(new Embedding(object, site));

    // What the control wants first: its own answer, or its registration's
    // when it says so.
    DWORD misc = 0;
    HRESULT hr = object->GetMiscStatus(DVASPECT_CONTENT, &misc);
    if (hr == OLE_S_USEREG) {
        CLSID clsid{};
        misc = 0;
        if (SUCCEEDED(object->GetUserClassID(&clsid)))
            OleRegGetMiscStatus(clsid, DVASPECT_CONTENT, &misc);
    } else if (FAILED(hr)) {
        misc = 0;
    }
    const bool siteFirst = (misc & OLEMISC_SETCLIENTSITEFIRST) != 0;
    const auto giveSite = [&] {
        hr = object->SetClientSite(site);
        if (FAILED(hr))
            throw stepFailed(what, "IOleObject::SetClientSite", hr);
        embedding->m_siteGiven = true;
    };
    if (siteFirst)
        giveSite();

    // Its properties take their defaults, from whichever persistence it has;
    // a control with none has nothing to initialise.
    IPersistStreamInit* stream = nullptr;
    IPersistPropertyBag* bag = nullptr;
    if (SUCCEEDED(control->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&stream))) &&
        stream != nullptr) {
        hr = stream->InitNew();
        stream->Release();
        if (FAILED(hr))
            throw stepFailed(what, "IPersistStreamInit::InitNew", hr);
    } else if (SUCCEEDED(control->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&bag))) &&
               bag != nullptr) {
        hr = bag->InitNew();
        bag->Release();
        if (FAILED(hr))
            throw stepFailed(what, "IPersistPropertyBag::InitNew", hr);
    }

    if (!siteFirst)
        giveSite();
    return embedding;
}

void Embedding::close() {
    if (m_object != nullptr) {
        m_object->Close(OLECLOSE_NOSAVE);
        if (m_siteGiven)
            m_object->SetClientSite(nullptr);
        m_object->Release();
        m_object = nullptr;
    }
    if (m_site != nullptr) {
        m_site->Release();
        m_site = nullptr;
    }
}

Embedding::~Embedding() {
    close();
}

} // namespace yoklama::platform::win
