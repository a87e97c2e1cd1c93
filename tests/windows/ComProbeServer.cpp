// The probe class of ComProbe.h as an in-process COM server, registered with
// regsvr32 like any control. IDispatch is written out by hand: no type
// library, so the calls go exactly as a late-bound caller makes them.
#include "ComProbe.h"

#include <atomic>
#include <cwchar>
#include <new>
#include <string>
#include <utility>

#include <windows.h>

#include <ocidl.h>
#include <oleauto.h>
#include <olectl.h>

using namespace yoklama::test;

// COM objects go by Release, never by delete through an interface pointer:
// the interfaces have no virtual destructor by design.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace {

// Set by DllMain when the library is loaded and read by DllRegisterServer, which needs it to find
// the path of this very file.
HMODULE g_module = nullptr;
// Probes alive now: the constructor adds one, the destructor takes one away. Together with g_locks
// it decides in DllCanUnloadNow whether the library may go.
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

CLSID probeClassId() {
    CLSID id{};
    CLSIDFromString(probe::ClassIdWide, &id);
    return id;
}

struct Member {
    const wchar_t* name;
    DISPID id;
};
constexpr Member members[] = {
    {L"Echo", probe::Echo},       {L"TypeOf", probe::TypeOf},       {L"Difference", probe::Difference},
    {L"Modify", probe::Modify},   {L"FillArray", probe::FillArray}, {L"ArrayInfo", probe::ArrayInfo},
    {L"Turkish", probe::Turkish}, {L"Length", probe::Length},       {L"Fail", probe::Fail},
    {L"Child", probe::Child},     {L"Name", probe::Name},           {L"Small", probe::Small},
    {L"Refuse", probe::Refuse},   {L"Locales", probe::Locales},
};

// Whatever v held is overwritten, not freed, so a caller reusing a filled VARIANT clears it first,
// as Modify does. The string is allocated by length, and v owns it afterwards.
void setText(VARIANT* v, const std::wstring& text) {
    VariantInit(v);
    v->vt = VT_BSTR;
    v->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// The thread's error object, with the text as its description.
void setErrorObject(const std::wstring& text) {
    ICreateErrorInfo* create = nullptr;
    if (FAILED(CreateErrorInfo(&create)))
        return;
    // SetDescription takes a pointer to non-const text, hence the copy.
    std::wstring description = text;
    create->SetDescription(description.data());
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
        // The thread keeps a reference of its own, so both local ones are released here.
        SetErrorInfo(0, info);
        info->Release();
    }
    create->Release();
}

class Probe final : public IDispatch, public ISupportErrorInfo {
public:
    Probe(std::wstring name, bool givesErrorInfo)
        : m_name(std::move(name)), m_givesErrorInfo(givesErrorInfo) {
        ++g_objects;
    }
    ~Probe() { --g_objects; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr)
            return E_POINTER;
        // A request for IUnknown has to give the same pointer each time, since COM compares
        // objects by it; both cases therefore go through the IDispatch base.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        // Withheld from the probes Child makes, so a caller that asks before reading the error
        // object learns that they promise none.
        if (m_givesErrorInfo && IsEqualIID(iid, IID_ISupportErrorInfo)) {
            *out = static_cast<ISupportErrorInfo*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refs); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the members are gone after the delete.
        const long n = --m_refs;
        if (n == 0)
            delete this;
        return static_cast<ULONG>(n);
    }

    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override {
        return IsEqualIID(iid, IID_IDispatch) ? S_OK : S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        m_namesLocale = static_cast<long>(locale);
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            if (i > 0) {
                hr = DISP_E_UNKNOWNNAME; // no named arguments
                continue;
            }
            for (const auto& m : members)
                if (lstrcmpiW(m.name, names[i]) == 0)
                    ids[i] = m.id;
            if (ids[i] == DISPID_UNKNOWN)
                hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID locale, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argError) override {
        const long previousLocale = std::exchange(m_callLocale, static_cast<long>(locale));
        const bool isProperty = id == probe::Name;
        if ((flags & (isProperty ? DISPATCH_PROPERTYGET : DISPATCH_METHOD)) == 0)
            return DISP_E_MEMBERNOTFOUND;
        const UINT n = params == nullptr ? 0 : params->cArgs;
        // Arguments come last first.
        const auto arg = [&](UINT i) -> VARIANT& { return params->rgvarg[n - 1 - i]; };
        const auto expect = [&](UINT count) { return n == count; };
        const auto mismatch = [&](UINT i) {
            if (argError != nullptr)
                *argError = n - 1 - i;
            return DISP_E_TYPEMISMATCH;
        };
        VARIANT scratch;
        if (result == nullptr)
            result = &scratch;
        VariantInit(result);
        switch (id) {
        case probe::Echo:
            if (!expect(1))
                return DISP_E_BADPARAMCOUNT;
            return VariantCopyInd(result, &arg(0));
        case probe::TypeOf:
            if (!expect(1))
                return DISP_E_BADPARAMCOUNT;
            result->vt = VT_I4;
            result->lVal = arg(0).vt;
            return S_OK;
        case probe::Difference:
            if (!expect(2))
                return DISP_E_BADPARAMCOUNT;
            for (UINT i = 0; i < 2; ++i)
                if (arg(i).vt != VT_I4)
                    return mismatch(i);
            result->vt = VT_I4;
            result->lVal = arg(0).lVal - arg(1).lVal;
            return S_OK;
        case probe::Modify: {
            if (!expect(2))
                return DISP_E_BADPARAMCOUNT;
            if (arg(0).vt != (VT_BYREF | VT_I4))
                return mismatch(0);
            if (arg(1).vt != (VT_BYREF | VT_VARIANT))
                return mismatch(1);
            LONG& x = *arg(0).plVal;
            x = 2 * x + 1;
            VARIANT& v = *arg(1).pvarVal;
            if (v.vt == VT_BSTR) {
                const std::wstring text = std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) + L" değişti";
                VariantClear(&v);
                setText(&v, text);
            } else {
                VariantClear(&v);
                v.vt = VT_I4;
                v.lVal = x;
            }
            result->vt = VT_BOOL;
            result->boolVal = VARIANT_TRUE;
            return S_OK;
        }
        case probe::FillArray: {
            if (!expect(3))
                return DISP_E_BADPARAMCOUNT;
            if (arg(0).vt != VT_I4)
                return mismatch(0);
            if (arg(1).vt != VT_I4 || arg(1).lVal < 0)
                return mismatch(1);
            if (arg(2).vt != (VT_BYREF | VT_VARIANT))
                return mismatch(2);
            SAFEARRAYBOUND bound{static_cast<ULONG>(arg(1).lVal), arg(0).lVal};
            SAFEARRAY* array = SafeArrayCreate(VT_I4, 1, &bound);
            for (LONG i = bound.lLbound; i < bound.lLbound + static_cast<LONG>(bound.cElements); ++i) {
                LONG value = 100 + i;
                SafeArrayPutElement(array, &i, &value);
            }
            VARIANT& out = *arg(2).pvarVal;
            VariantClear(&out);
            out.vt = VT_ARRAY | VT_I4;
            out.parray = array;
            result->vt = VT_BOOL;
            result->boolVal = VARIANT_TRUE;
            return S_OK;
        }
        case probe::ArrayInfo: {
            if (!expect(1))
                return DISP_E_BADPARAMCOUNT;
            if (arg(0).vt != (VT_ARRAY | VT_I4) || SafeArrayGetDim(arg(0).parray) != 1)
                return mismatch(0);
            SAFEARRAY* array = arg(0).parray;
            LONG lower = 0, upper = -1;
            SafeArrayGetLBound(array, 1, &lower);
            SafeArrayGetUBound(array, 1, &upper);
            long sum = 0;
            for (LONG i = lower; i <= upper; ++i) {
                LONG value = 0;
                SafeArrayGetElement(array, &i, &value);
                sum += value;
            }
            setText(result,
                    std::to_wstring(lower) + L" " + std::to_wstring(upper) + L" " + std::to_wstring(sum));
            return S_OK;
        }
        case probe::Turkish:
            if (!expect(0))
                return DISP_E_BADPARAMCOUNT;
            setText(result, probe::TurkishTextWide);
            return S_OK;
        case probe::Length:
            if (!expect(1))
                return DISP_E_BADPARAMCOUNT;
            if (arg(0).vt != VT_BSTR)
                return mismatch(0);
            result->vt = VT_I4;
            result->lVal = static_cast<LONG>(SysStringLen(arg(0).bstrVal));
            return S_OK;
        case probe::Fail:
            if (!expect(0))
                return DISP_E_BADPARAMCOUNT;
            if (exception != nullptr) {
                *exception = EXCEPINFO{};
                exception->scode = E_FAIL;
                exception->bstrSource = SysAllocString(probe::ProgIdWide);
                exception->bstrDescription = SysAllocString(probe::FailureTextWide);
            }
            return DISP_E_EXCEPTION;
        case probe::Child:
            if (!expect(1))
                return DISP_E_BADPARAMCOUNT;
            if (arg(0).vt != VT_BSTR)
                return mismatch(0);
            result->vt = VT_DISPATCH;
            result->pdispVal =
                new (std::nothrow) Probe(std::wstring(arg(0).bstrVal, SysStringLen(arg(0).bstrVal)), false);
            return result->pdispVal != nullptr ? S_OK : E_OUTOFMEMORY;
        case probe::Name:
            if (!expect(0))
                return DISP_E_BADPARAMCOUNT;
            setText(result, m_name);
            return S_OK;
        case probe::Small:
            if (!expect(0))
                return DISP_E_BADPARAMCOUNT;
            result->vt = VT_I2;
            result->iVal = -12;
            return S_OK;
        case probe::Refuse:
            if (!expect(1))
                return DISP_E_BADPARAMCOUNT;
            if (arg(0).vt != VT_BSTR)
                return mismatch(0);
            setErrorObject(std::wstring(arg(0).bstrVal, SysStringLen(arg(0).bstrVal)));
            result->vt = VT_BOOL;
            result->boolVal = VARIANT_FALSE;
            return S_OK;
        case probe::Locales: {
            if (!expect(0))
                return DISP_E_BADPARAMCOUNT;
            const auto text = [](long l) { return l < 0 ? std::wstring(L"-") : std::to_wstring(l); };
            setText(result, L"names " + text(m_namesLocale) + L" call " + text(previousLocale));
            return S_OK;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    // The locales of the last name look-up and of the last call, -1 for none.
    long m_namesLocale = -1;
    long m_callLocale = -1;
    // Starts at one for whoever created the probe, so the creator must release it or hand that
    // reference on.
    std::atomic<long> m_refs{1};
    std::wstring m_name;
    bool m_givesErrorInfo;
};

// The one factory is a static object that lives as long as the module. Its reference counts are
// constants and nothing deletes it, which is why QueryInterface takes no reference.
class Factory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        *out = nullptr;
        // A probe cannot be made part of an outer object.
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        auto* p = new (std::nothrow) Probe(L"kök", true);
        if (p == nullptr)
            return E_OUTOFMEMORY;
        // The query takes the caller's reference and the Release drops the creating one. If the
        // interface is refused, that Release brings the count to zero and deletes the probe.
        const HRESULT hr = p->QueryInterface(iid, out);
        p->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        // Locks keep the library loaded even while no probe exists.
        g_locks += lock ? 1 : -1;
        return S_OK;
    }
};

Factory g_factory;

// The embeddable probes' journal of the container's calls.
std::wstring g_containerCalls;

void note(const std::wstring& entry) {
    if (!g_containerCalls.empty())
        g_containerCalls += L"; ";
    g_containerCalls += entry;
}

std::wstring hex(HRESULT hr) {
    wchar_t text[16];
    swprintf(text, 16, L"%08lX", static_cast<unsigned long>(hr));
    return text;
}

// One ambient property as the site answers it: its value, or the failure code.
std::wstring ambient(IDispatch* site, DISPID id) {
    VARIANT value;
    VariantInit(&value);
    DISPPARAMS none{};
    const HRESULT hr = site->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value,
                                    nullptr, nullptr);
    if (FAILED(hr))
        return hex(hr);
    std::wstring text = value.vt == VT_BOOL ? std::to_wstring(value.boolVal)
                        : value.vt == VT_I4 ? std::to_wstring(value.lVal)
                                            : L"vt" + std::to_wstring(value.vt);
    VariantClear(&value);
    return text;
}

// A probe that is an OLE object, as a control is: IDispatch is a plain
// probe's, the OLE side notes what a container does with it.
class EmbeddableProbe final : public IDispatch,
                              public IOleObject,
                              public IPersistStreamInit,
                              public IPersistPropertyBag {
public:
    explicit EmbeddableProbe(bool siteFirst) : m_inner(new Probe(L"gömülü", false)), m_siteFirst(siteFirst) {
        ++g_objects;
    }
    ~EmbeddableProbe() {
        note(m_site != nullptr ? L"released, site still held" : L"released");
        if (m_site != nullptr)
            m_site->Release();
        m_inner->Release();
        --g_objects;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch))
            *out = static_cast<IDispatch*>(this);
        else if (IsEqualIID(iid, IID_IOleObject))
            *out = static_cast<IOleObject*>(this);
        else if (m_siteFirst && IsEqualIID(iid, IID_IPersistStreamInit))
            *out = static_cast<IPersistStreamInit*>(this);
        else if (!m_siteFirst && IsEqualIID(iid, IID_IPersistPropertyBag))
            *out = static_cast<IPersistPropertyBag*>(this);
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

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override { return m_inner->GetTypeInfoCount(n); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT i, LCID l, ITypeInfo** t) override {
        return m_inner->GetTypeInfo(i, l, t);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* n, UINT c, LCID l, DISPID* ids) override {
        return m_inner->GetIDsOfNames(iid, n, c, l, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID l, WORD f, DISPPARAMS* p, VARIANT* r,
                                     EXCEPINFO* e, UINT* a) override {
        if (!m_initialised)
            note(L"called before InitNew");
        return m_inner->Invoke(id, iid, l, f, p, r, e, a);
    }

    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override {
        if (site == nullptr) {
            note(L"SetClientSite(null)");
        } else {
            IDispatch* ambients = nullptr;
            std::wstring asked = L"SetClientSite";
            if (SUCCEEDED(site->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&ambients)))) {
                asked += L" UserMode=" + ambient(ambients, DISPID_AMBIENT_USERMODE) + L" LocaleID=" +
                         ambient(ambients, DISPID_AMBIENT_LOCALEID) + L" UIDead=" +
                         ambient(ambients, DISPID_AMBIENT_UIDEAD) + L" ShowGrabHandles=" +
                         ambient(ambients, DISPID_AMBIENT_SHOWGRABHANDLES) + L" ShowHatching=" +
                         ambient(ambients, DISPID_AMBIENT_SHOWHATCHING) + L" BackColor=" +
                         ambient(ambients, DISPID_AMBIENT_BACKCOLOR);
                ambients->Release();
            }
            note(asked);
            site->AddRef();
        }
        if (m_site != nullptr)
            m_site->Release();
        m_site = site;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** out) override {
        *out = m_site;
        if (m_site != nullptr)
            m_site->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override {
        return note(L"SetHostNames"), S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close(DWORD option) override {
        note(L"Close(" + std::to_wstring(option) + L")");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) override {
        note(L"DoVerb(" + std::to_wstring(verb) + L")");
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return OLEOBJ_E_NOVERBS; }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* out) override { return CLSIDFromString(classId(), out); }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return OLE_S_USEREG; }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return OLE_E_NOCONNECTION; }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) override {
        note(L"GetMiscStatus(" + std::to_wstring(aspect) + L")");
        *status = OLEMISC_INSIDEOUT;
        if (m_siteFirst)
            *status |= OLEMISC_SETCLIENTSITEFIRST;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // Both persistence interfaces name GetClassID, InitNew and Load alike.
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* out) override { return GetUserClassID(out); }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(LPSTREAM) override { return note(L"Load"), E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Save(LPSTREAM, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitNew() override {
        note(m_siteFirst ? L"IPersistStreamInit::InitNew" : L"IPersistPropertyBag::InitNew");
        m_initialised = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Load(IPropertyBag*, IErrorLog*) override { return note(L"Load"), E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Save(IPropertyBag*, BOOL, BOOL) override { return E_NOTIMPL; }

private:
    const wchar_t* classId() const {
        return m_siteFirst ? probe::SiteFirstClassIdWide : probe::SiteAfterClassIdWide;
    }

    std::atomic<long> m_refs{1};
    Probe* m_inner;
    bool m_siteFirst;
    bool m_initialised = false;
    IOleClientSite* m_site = nullptr;
};

class EmbeddableFactory final : public IClassFactory {
public:
    explicit EmbeddableFactory(bool siteFirst) : m_siteFirst(siteFirst) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        *out = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        auto* p = new (std::nothrow) EmbeddableProbe(m_siteFirst);
        if (p == nullptr)
            return E_OUTOFMEMORY;
        const HRESULT hr = p->QueryInterface(iid, out);
        p->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        g_locks += lock ? 1 : -1;
        return S_OK;
    }

private:
    bool m_siteFirst;
};

EmbeddableFactory g_siteFirstFactory{true};
EmbeddableFactory g_siteAfterFactory{false};

// Whether this computer holds the licensed probe's licence: the value the
// test sets in the current user's registry.
bool licenceHeld() {
    return RegGetValueW(HKEY_CURRENT_USER, probe::LicenceKey, probe::LicenceValue, RRF_RT_ANY, nullptr,
                        nullptr, nullptr) == ERROR_SUCCESS;
}

constexpr const wchar_t* LicenceKeyText = L"yoklama-deneme-anahtarı";

class LicensedFactory final : public IClassFactory2 {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory) ||
            IsEqualIID(iid, IID_IClassFactory2)) {
            *out = static_cast<IClassFactory2*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Never without a key, as a control that checks its licence at run time.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void** out) override {
        *out = nullptr;
        return CLASS_E_NOTLICENSED;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        g_locks += lock ? 1 : -1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetLicInfo(LICINFO* info) override {
        if (info == nullptr)
            return E_POINTER;
        info->cbLicInfo = sizeof *info;
        info->fRuntimeKeyAvail = TRUE;
        info->fLicVerified = licenceHeld();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RequestLicKey(DWORD, BSTR* key) override {
        *key = nullptr;
        if (!licenceHeld())
            return CLASS_E_NOTLICENSED;
        *key = SysAllocString(LicenceKeyText);
        return *key != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE CreateInstanceLic(IUnknown* outer, IUnknown*, REFIID iid, BSTR key,
                                                void** out) override {
        *out = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        if (key == nullptr || lstrcmpW(key, LicenceKeyText) != 0)
            return CLASS_E_NOTLICENSED;
        auto* p = new (std::nothrow) Probe(L"lisanslı", true);
        if (p == nullptr)
            return E_OUTOFMEMORY;
        const HRESULT hr = p->QueryInterface(iid, out);
        p->Release();
        return hr;
    }
};

LicensedFactory g_licensedFactory;

bool sameClass(REFCLSID clsid, const wchar_t* text) {
    CLSID id{};
    return SUCCEEDED(CLSIDFromString(text, &id)) && IsEqualCLSID(clsid, id);
}

// Creates the key if it is missing. A null name writes the key's default value.
bool setValue(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    HKEY h = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // The size is in bytes and includes the terminating null: "Apartment" is (9 + 1) * 2 = 20.
    const LONG rc = RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
    return rc == ERROR_SUCCESS;
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        g_module = instance;
    return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (IsEqualCLSID(clsid, probeClassId()))
        return g_factory.QueryInterface(iid, out);
    if (sameClass(clsid, probe::SiteFirstClassIdWide))
        return g_siteFirstFactory.QueryInterface(iid, out);
    if (sameClass(clsid, probe::SiteAfterClassIdWide))
        return g_siteAfterFactory.QueryInterface(iid, out);
    if (sameClass(clsid, probe::LicensedClassIdWide))
        return g_licensedFactory.QueryInterface(iid, out);
    *out = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" const wchar_t* ProbeContainerCalls() {
    return g_containerCalls.c_str();
}

extern "C" void ProbeClearContainerCalls() {
    g_containerCalls.clear();
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    // Both counts must be zero: a living probe still runs code from this library.
    return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH);
    if (n == 0 || n == MAX_PATH)
        return SELFREG_E_CLASS;
    const std::wstring key = std::wstring(L"CLSID\\") + probe::ClassIdWide;
    const bool ok = setValue(key, nullptr, L"Yoklama test probe") &&
                    setValue(key + L"\\InprocServer32", nullptr, path) &&
                    setValue(key + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
                    setValue(key + L"\\ProgID", nullptr, probe::ProgIdWide) &&
                    setValue(probe::ProgIdWide, nullptr, L"Yoklama test probe") &&
                    setValue(std::wstring(probe::ProgIdWide) + L"\\CLSID", nullptr, probe::ClassIdWide);
    bool more = ok;
    for (const wchar_t* id :
         {probe::SiteFirstClassIdWide, probe::SiteAfterClassIdWide, probe::LicensedClassIdWide}) {
        const std::wstring other = std::wstring(L"CLSID\\") + id;
        more = more && setValue(other, nullptr, L"Yoklama test probe") &&
               setValue(other + L"\\InprocServer32", nullptr, path) &&
               setValue(other + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
    }
    return more ? S_OK : SELFREG_E_CLASS;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(L"CLSID\\") + probe::ClassIdWide).c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, probe::ProgIdWide);
    for (const wchar_t* id :
         {probe::SiteFirstClassIdWide, probe::SiteAfterClassIdWide, probe::LicensedClassIdWide})
        RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(L"CLSID\\") + id).c_str());
    return S_OK;
}
