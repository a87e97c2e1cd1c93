// The four stand-in controls on Windows: one in-process COM server with a
// class per control. Each object implements its control's dual interface
// (Controls.idl, compiled by widl into the header and into the type library
// this server embeds), and its IDispatch is the system's own type-library
// dispatch over that interface, as a maker's control built with the usual
// frameworks answers: the system looks the member up, counts and converts the
// arguments and calls the vtable. Behind the vtable are the same control
// objects the POSIX library hands out, so the dispatch ids, the results and
// the texts are the same.
//
// The system's dispatch is more lenient under Wine than on Windows (Wine lets
// a by-value BSTR through for a BSTR*, and anything for a VARIANT*), so Invoke
// first holds every by-reference argument to its declared type, as Windows
// does, and names the refused one.
//
// A call that raises fails with the text as the error object's description,
// which the system's dispatch hands to the caller as DISP_E_EXCEPTION. The
// control's text of its last failed operation (a refused connection, a
// terminal that did not answer) goes back, after every call, as the thread's
// error object (SetErrorInfo), or the thread's error object is cleared when
// there is none; the objects say so through ISupportErrorInfo.
#include "ControlClassObjects.h"
#include "Controls.h"
#include "com/ServerModule.h"
#include "platform/Errors.h"
#include "platform/win/Variant.h"
#include "platform/win/WinText.h"

#include <initguid.h>

#include "ControlsIdl.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <tuple>
#include <vector>

#include <olectl.h>

namespace standins {
namespace {

using yoklama::platform::DispatchObject;
using yoklama::platform::OleVariant;
using yoklama::platform::VariantBool;
namespace win = yoklama::platform::win;

// A by-reference parameter given no place to write to.
struct NullReference {};

// One parameter of a vtable method as the control objects take it, in the
// kind the declaration names: long as an integer, long* as a reference to one,
// BSTR as text, BSTR* as a reference to text, VARIANT* as a reference to a
// value. References point into storage of the call, copied back to the
// caller's after it.
template <class T> class Argument;

template <> class Argument<LONG> {
public:
    explicit Argument(LONG v) : m_value(static_cast<std::int32_t>(v)) {}
    OleVariant value() { return m_value; }
    void writeBack() {}

private:
    OleVariant m_value;
};

template <> class Argument<VARIANT_BOOL> {
public:
    explicit Argument(VARIANT_BOOL v) : m_value(VariantBool{v}) {}
    OleVariant value() { return m_value; }
    void writeBack() {}

private:
    OleVariant m_value;
};

template <> class Argument<BSTR> {
public:
    explicit Argument(BSTR v)
        : m_value(win::utf8(std::wstring_view(v == nullptr ? L"" : v, SysStringLen(v)))) {}
    OleVariant value() { return m_value; }
    void writeBack() {}

private:
    OleVariant m_value;
};

template <> class Argument<LONG*> {
public:
    explicit Argument(LONG* p) : m_target(p) {
        if (p == nullptr)
            throw NullReference{};
        m_value = static_cast<std::int32_t>(*p);
    }
    OleVariant value() { return OleVariant(&m_value); }
    void writeBack() { *m_target = m_value; }

private:
    LONG* m_target;
    std::int32_t m_value = 0;
};

template <> class Argument<BSTR*> {
public:
    explicit Argument(BSTR* p) : m_target(p) {
        if (p == nullptr)
            throw NullReference{};
        m_text = win::utf8(std::wstring_view(*p == nullptr ? L"" : *p, SysStringLen(*p)));
        m_original = m_text;
    }
    OleVariant value() { return OleVariant(&m_text); }
    // The caller's BSTR is replaced only when the control changed the text:
    // it owns it, and frees whichever it holds after the call.
    void writeBack() {
        if (m_text == m_original)
            return;
        const std::wstring w = win::wide(m_text);
        BSTR fresh = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
        if (fresh == nullptr)
            throw std::bad_alloc();
        SysFreeString(*m_target);
        *m_target = fresh;
    }

private:
    BSTR* m_target;
    std::string m_text;
    std::string m_original;
};

template <> class Argument<VARIANT*> {
public:
    explicit Argument(VARIANT* p) : m_target(p) {
        if (p == nullptr)
            throw NullReference{};
        m_value = win::fromVariant(*p);
    }
    OleVariant value() { return OleVariant(&m_value); }
    void writeBack() {
        VARIANT fresh;
        win::toVariant(m_value, fresh);
        VariantClear(m_target);
        *m_target = fresh;
    }

private:
    VARIANT* m_target;
    OleVariant m_value;
};

// What the type library says of one interface: its vtable view, which the
// system's dispatch calls through, its dispatch view, which callers are
// given, and for each member the type every by-reference parameter must
// arrive as.
class InterfaceInfo {
public:
    explicit InterfaceInfo(REFIID iid) {
        ITypeLib* library = com::embeddedTypeLibrary();
        ITypeInfo* info = nullptr;
        if (library == nullptr || FAILED(library->GetTypeInfoOfGuid(iid, &info)) || info == nullptr)
            return;
        // A dual interface has both views; either may be the one the library
        // gives by the identifier, and each leads to the other.
        ITypeInfo* other = nullptr;
        HREFTYPE ref = 0;
        if (SUCCEEDED(info->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref)))
            info->GetRefTypeInfo(ref, &other);
        if (kindOf(info) == TKIND_INTERFACE) {
            m_vtable = info;
            m_dispatch = other;
        } else {
            m_dispatch = info;
            m_vtable = other;
        }
        if (m_vtable != nullptr)
            readReferences();
    }

    ITypeInfo* vtable() const { return m_vtable; }
    ITypeInfo* dispatch() const { return m_dispatch; }

    // DISP_E_TYPEMISMATCH, with the argument's place as automation counts it
    // (from the last), for a by-reference argument not of the declared type;
    // S_OK otherwise, also for calls the system will refuse on its own (an
    // unknown member, a wrong count).
    HRESULT checkReferences(DISPID id, WORD flags, const DISPPARAMS& params, UINT* argError) const {
        if (params.cNamedArgs != 0)
            return S_OK;
        for (const auto& m : m_members) {
            if (m.id != id || (m.invokeKind & flags) == 0)
                continue;
            if (m.references.size() != params.cArgs)
                return S_OK;
            for (UINT i = 0; i < params.cArgs; ++i) {
                const VARTYPE want = m.references[i];
                const UINT slot = params.cArgs - 1 - i;
                if (want != VT_EMPTY && params.rgvarg[slot].vt != want) {
                    if (argError != nullptr)
                        *argError = slot;
                    return DISP_E_TYPEMISMATCH;
                }
            }
            return S_OK;
        }
        return S_OK;
    }

private:
    static TYPEKIND kindOf(ITypeInfo* info) {
        TYPEATTR* attr = nullptr;
        if (FAILED(info->GetTypeAttr(&attr)) || attr == nullptr)
            return TKIND_MAX;
        const TYPEKIND kind = attr->typekind;
        info->ReleaseTypeAttr(attr);
        return kind;
    }

    void readReferences() {
        TYPEATTR* attr = nullptr;
        if (FAILED(m_vtable->GetTypeAttr(&attr)) || attr == nullptr)
            return;
        for (UINT i = 0; i < attr->cFuncs; ++i) {
            FUNCDESC* f = nullptr;
            if (FAILED(m_vtable->GetFuncDesc(i, &f)) || f == nullptr)
                continue;
            Member m{f->memid, static_cast<WORD>(f->invkind), {}};
            for (SHORT p = 0; p < f->cParams; ++p) {
                const ELEMDESC& e = f->lprgelemdescParam[p];
                if ((e.paramdesc.wParamFlags & PARAMFLAG_FRETVAL) != 0)
                    continue;
                const bool reference = e.tdesc.vt == VT_PTR && e.tdesc.lptdesc != nullptr;
                m.references.push_back(reference ? static_cast<VARTYPE>(VT_BYREF | e.tdesc.lptdesc->vt)
                                                 : static_cast<VARTYPE>(VT_EMPTY));
            }
            m_members.push_back(std::move(m));
            m_vtable->ReleaseFuncDesc(f);
        }
        m_vtable->ReleaseTypeAttr(attr);
    }

    struct Member {
        MEMBERID id;
        WORD invokeKind;
        // Per parameter in declared order: VT_BYREF with the pointee's type, or
        // VT_EMPTY for one passed by value (which the system converts).
        std::vector<VARTYPE> references;
    };
    // Kept for the life of the process, as the library is.
    ITypeInfo* m_vtable = nullptr;
    ITypeInfo* m_dispatch = nullptr;
    std::vector<Member> m_members;
};

// Each interface's information, read once.
const InterfaceInfo& interfaceInfo(REFIID iid) {
    static std::mutex lock;
    static std::map<GUID, std::unique_ptr<InterfaceInfo>, bool (*)(const GUID&, const GUID&)> known(
        [](const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) < 0; });
    const std::lock_guard<std::mutex> guard(lock);
    auto& entry = known[iid];
    if (!entry)
        entry = std::make_unique<InterfaceInfo>(iid);
    return *entry;
}

// The usual misc status of a control: it wants its client site before it is
// initialised, draws itself inside out, activates when visible, is no link
// source, recomposes on a resize.
constexpr DWORD ControlMiscStatus = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE |
                                    OLEMISC_INSIDEOUT | OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE;

// What a control answers before it was initialised.
constexpr const char* NotInitialisedText = "Denetim başlatılmadı (InitNew çağrılmadı)";

// A control object: the control's dual interface (Itf) over the control
// object behind it. The derived class of each control writes its vtable
// methods as one line each, through call, callVoid, get and put.
//
// It behaves as the controls made with the usual frameworks do in a
// container: it asks for its client site first (its misc status), refuses
// InitNew before it has one, and refuses its methods and properties until it
// was initialised (IPersistStreamInit::InitNew or Load). It is never shown:
// what only a visible object does is not implemented.
template <class Itf>
class DualControl : public Itf, public ISupportErrorInfo, public IOleObject, public IPersistStreamInit {
public:
    DualControl(std::unique_ptr<DispatchObject> control, const ControlClass& c)
        : m_control(std::move(control)), m_name(win::wide(c.name)) {
        CLSIDFromString(win::wide(c.clsid).c_str(), &m_clsid);
        com::objectCreated();
    }
    virtual ~DualControl() {
        if (m_site != nullptr)
            m_site->Release();
        com::objectDestroyed();
    }
    DualControl(const DualControl&) = delete;
    DualControl& operator=(const DualControl&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, __uuidof(Itf)))
            *out = static_cast<Itf*>(this);
        else if (IsEqualIID(iid, IID_ISupportErrorInfo))
            *out = static_cast<ISupportErrorInfo*>(this);
        else if (IsEqualIID(iid, IID_IOleObject))
            *out = static_cast<IOleObject*>(this);
        else if (IsEqualIID(iid, IID_IPersistStreamInit) || IsEqualIID(iid, IID_IPersist))
            *out = static_cast<IPersistStreamInit*>(this);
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
        if (n == 0) {
            if (GetCurrentThreadId() != m_thread) {
                // Freed outside its apartment: what the control holds of its
                // thread (its windows, its timers) would go with another.
                std::fputs("stand-in control freed on another thread than the one that made it\n", stderr);
                std::abort();
            }
            delete this;
        }
        return static_cast<ULONG>(n);
    }

    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override {
        return IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, __uuidof(Itf)) ? S_OK : S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr)
            return E_POINTER;
        *count = info().dispatch() != nullptr ? 1 : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** out) override {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        if (index != 0)
            return DISP_E_BADINDEX;
        ITypeInfo* view = info().dispatch();
        if (view == nullptr)
            return TYPE_E_ELEMENTNOTFOUND;
        view->AddRef();
        *out = view;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        if (!IsEqualIID(iid, IID_NULL))
            return DISP_E_UNKNOWNINTERFACE;
        if (info().vtable() == nullptr)
            return E_UNEXPECTED;
        return DispGetIDsOfNames(info().vtable(), names, count, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argError) override {
        // An apartment-threaded control serves the thread that made it alone:
        // its pointer carried to another thread without marshalling is
        // refused, as a proxy refuses it.
        if (GetCurrentThreadId() != m_thread)
            return RPC_E_WRONG_THREAD;
        if (!IsEqualIID(iid, IID_NULL))
            return DISP_E_UNKNOWNINTERFACE;
        const InterfaceInfo& types = info();
        if (types.vtable() == nullptr)
            return E_UNEXPECTED;
        if (params != nullptr) {
            const HRESULT refused = types.checkReferences(id, flags, *params, argError);
            if (FAILED(refused))
                return refused;
        }
        m_raised.clear();
        HRESULT hr = DispInvoke(static_cast<Itf*>(this), types.vtable(), id, flags, params, result, exception,
                                argError);
        // The system hands a failing vtable method's error object over as the
        // exception; where it does not, the method's text is given here.
        if (!m_raised.empty() && (hr == DISP_E_EXCEPTION || hr == m_raisedCode)) {
            if (exception != nullptr && exception->bstrDescription == nullptr) {
                SysFreeString(exception->bstrSource);
                SysFreeString(exception->bstrHelpFile);
                com::exception(exception, m_name.c_str(), m_raised);
            }
            hr = DISP_E_EXCEPTION;
        }
        // The system took the error object of a raised call for the exception:
        // the control's text of its last failure goes back in its place.
        com::setFailureText(m_control->lastFailureText(), m_name.c_str());
        return hr;
    }

    // IOleObject, as far as a control that is never shown needs it.
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override {
        if (site != nullptr)
            site->AddRef();
        if (m_site != nullptr)
            m_site->Release();
        m_site = site;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** out) override {
        if (out == nullptr)
            return E_POINTER;
        *out = m_site;
        if (m_site != nullptr)
            m_site->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** out) override {
        if (out != nullptr)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject** out) override {
        if (out != nullptr)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** out) override {
        if (out != nullptr)
            *out = nullptr;
        return OLEOBJ_E_NOVERBS;
    }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* out) override {
        if (out == nullptr)
            return E_POINTER;
        *out = m_clsid;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR* out) override {
        if (out != nullptr)
            *out = nullptr;
        return OLE_S_USEREG;
    }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD* connection) override {
        if (connection != nullptr)
            *connection = 0;
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return OLE_E_NOCONNECTION; }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** out) override {
        if (out != nullptr)
            *out = nullptr;
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) override {
        if (status == nullptr)
            return E_POINTER;
        *status = aspect == DVASPECT_CONTENT ? ControlMiscStatus : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IPersistStreamInit: the properties take their defaults. Nothing of them
    // is kept in a stream; what a container loads is read as nothing.
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* out) override { return GetUserClassID(out); }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(LPSTREAM) override { return InitNew(); }
    HRESULT STDMETHODCALLTYPE Save(LPSTREAM, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override {
        if (size == nullptr)
            return E_POINTER;
        size->QuadPart = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InitNew() override {
        // It asked for its site first, and a second initialisation is the
        // container's mistake.
        if (m_site == nullptr || m_initialised)
            return E_UNEXPECTED;
        m_properties.clear();
        m_initialised = true;
        return S_OK;
    }

protected:
    // A method with the declared 16-bit boolean result.
    template <class... A> HRESULT call(int dispId, VARIANT_BOOL* result, A... args) {
        if (result == nullptr)
            return E_POINTER;
        return run(
            dispId,
            [result](const OleVariant& r) {
                *result = yoklama::platform::toBool(r) ? VARIANT_TRUE : VARIANT_FALSE;
            },
            args...);
    }
    // A method without a result.
    template <class... A> HRESULT callVoid(int dispId, A... args) {
        return run(
            dispId, [](const OleVariant&) {}, args...);
    }

    // The properties the wrappers publish: kept here, at their defaults until
    // set.
    HRESULT get(int dispId, LONG* out) {
        if (!m_initialised)
            return raise(NotInitialisedText);
        return out == nullptr ? E_POINTER : (*out = m_properties[dispId].integer, S_OK);
    }
    HRESULT get(int dispId, VARIANT_BOOL* out) {
        if (!m_initialised)
            return raise(NotInitialisedText);
        return out == nullptr ? E_POINTER
                              : (*out = m_properties[dispId].flag ? VARIANT_TRUE : VARIANT_FALSE, S_OK);
    }
    HRESULT get(int dispId, BSTR* out) {
        if (!m_initialised)
            return raise(NotInitialisedText);
        if (out == nullptr)
            return E_POINTER;
        const std::wstring& text = m_properties[dispId].text;
        *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return *out != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT put(int dispId, LONG value) {
        if (!m_initialised)
            return raise(NotInitialisedText);
        return m_properties[dispId].integer = value, S_OK;
    }
    HRESULT put(int dispId, VARIANT_BOOL value) {
        if (!m_initialised)
            return raise(NotInitialisedText);
        return m_properties[dispId].flag = value != VARIANT_FALSE, S_OK;
    }
    HRESULT put(int dispId, BSTR value) {
        if (!m_initialised)
            return raise(NotInitialisedText);
        try {
            m_properties[dispId].text.assign(value == nullptr ? L"" : value, SysStringLen(value));
            return S_OK;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }

private:
    const DWORD m_thread = GetCurrentThreadId(); // the thread of its apartment
    static const InterfaceInfo& info() { return interfaceInfo(__uuidof(Itf)); }

    template <class Out, class... A> HRESULT run(int dispId, Out out, A... args) {
        if (!m_initialised)
            return raise(NotInitialisedText);
        try {
            std::tuple<Argument<A>...> arguments(args...);
            std::array<OleVariant, sizeof...(A)> values = std::apply(
                [](auto&... a) { return std::array<OleVariant, sizeof...(A)>{a.value()...}; }, arguments);
            const OleVariant result = m_control->invoke(dispId, values);
            std::apply([](auto&... a) { (a.writeBack(), ...); }, arguments);
            out(result);
            com::setFailureText(m_control->lastFailureText(), m_name.c_str());
            return S_OK;
        } catch (const NullReference&) {
            return E_POINTER;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (const std::exception& e) {
            return raise(e.what());
        }
    }

    // A failed call: the text as the thread's error object, for the caller
    // (the system's dispatch makes it the exception's description).
    HRESULT raise(const std::string& text) {
        m_raised = text;
        com::setErrorText(text, m_name.c_str(), __uuidof(Itf));
        return m_raisedCode;
    }

    struct Property {
        LONG integer = 0;
        bool flag = false;
        std::wstring text;
    };

    std::atomic<long> m_refs{1};
    std::unique_ptr<DispatchObject> m_control;
    std::wstring m_name;
    CLSID m_clsid{};
    IOleClientSite* m_site = nullptr;
    bool m_initialised = false;
    std::map<int, Property> m_properties;
    // The text of the call that raised, while the system's dispatch returns.
    std::string m_raised;
    static constexpr HRESULT m_raisedCode = E_FAIL;
};

// "M1": SBXPC.
class SBXPCObject final : public DualControl<_DSBXPC> {
public:
    using DualControl::DualControl;
    // clang-format off
    HRESULT STDMETHODCALLTYPE get_CommPort(LONG* v) override { return get(1, v); }
    HRESULT STDMETHODCALLTYPE put_CommPort(LONG v) override { return put(1, v); }
    HRESULT STDMETHODCALLTYPE get_Baudrate(LONG* v) override { return get(2, v); }
    HRESULT STDMETHODCALLTYPE put_Baudrate(LONG v) override { return put(2, v); }
    HRESULT STDMETHODCALLTYPE get_ReadMark(VARIANT_BOOL* v) override { return get(3, v); }
    HRESULT STDMETHODCALLTYPE put_ReadMark(VARIANT_BOOL v) override { return put(3, v); }
    HRESULT STDMETHODCALLTYPE ConnectNetwork(LONG d, BSTR* ip, LONG port, LONG pw, VARIANT_BOOL* r) override { return call(51, r, d, ip, port, pw); }
    HRESULT STDMETHODCALLTYPE CloseConnection() override { return callVoid(55); }
    HRESULT STDMETHODCALLTYPE SetTerminalEnabled(LONG d, LONG flag, VARIANT_BOOL* r) override { return call(22, r, d, flag); }
    HRESULT STDMETHODCALLTYPE SyncTerminalClock(LONG d, VARIANT_BOOL* r) override { return call(25, r, d); }
    HRESULT STDMETHODCALLTYPE ReadStatusValue(LONG d, LONG s, LONG* v, VARIANT_BOOL* r) override { return call(19, r, d, s, v); }
    HRESULT STDMETHODCALLTYPE StartNewRecordRead(LONG d, VARIANT_BOOL* r) override { return call(13, r, d); }
    HRESULT STDMETHODCALLTYPE FetchNewRecord(LONG d, LONG* v1, LONG* v2, LONG* v3, LONG* v4, LONG* v5, LONG* v6, LONG* v7, LONG* v8, LONG* v9, LONG* v10, VARIANT_BOOL* r) override { return call(14, r, d, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10); }
    HRESULT STDMETHODCALLTYPE StartRecordRead(LONG d, VARIANT_BOOL* r) override { return call(17, r, d); }
    HRESULT STDMETHODCALLTYPE FetchRecord(LONG d, LONG* v1, LONG* v2, LONG* v3, LONG* v4, LONG* v5, LONG* v6, LONG* v7, LONG* v8, LONG* v9, LONG* v10, VARIANT_BOOL* r) override { return call(18, r, d, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10); }
    HRESULT STDMETHODCALLTYPE ClearRecordStore(LONG d, VARIANT_BOOL* r) override { return call(36, r, d); }
    HRESULT STDMETHODCALLTYPE DoorCommand(LONG d, LONG c, VARIANT_BOOL* r) override { return call(47, r, d, c); }
    HRESULT STDMETHODCALLTYPE DownloadEnrolData(LONG d, LONG p, LONG e, LONG b, LONG* priv, VARIANT* data, LONG* pw, VARIANT_BOOL* r) override { return call(6, r, d, p, e, b, priv, data, pw); }
    HRESULT STDMETHODCALLTYPE UploadEnrolData(LONG d, LONG p, LONG e, LONG b, LONG priv, VARIANT* data, LONG pw, VARIANT_BOOL* r) override { return call(8, r, d, p, e, b, priv, data, pw); }
    // clang-format on
};

// What SB100DSPC ("M2") and FP_CLOCK ("Quorvex") share, with the same
// dispatch ids; Itf is the control's own interface.
template <class Itf> class NineValueObject : public DualControl<Itf> {
public:
    using DualControl<Itf>::DualControl;

protected:
    using DualControl<Itf>::call;
    using DualControl<Itf>::callVoid;
    using DualControl<Itf>::get;
    using DualControl<Itf>::put;

public:
    // clang-format off
    HRESULT STDMETHODCALLTYPE get_CommPort(LONG* v) override { return get(1, v); }
    HRESULT STDMETHODCALLTYPE put_CommPort(LONG v) override { return put(1, v); }
    HRESULT STDMETHODCALLTYPE get_ReadMark(VARIANT_BOOL* v) override { return get(2, v); }
    HRESULT STDMETHODCALLTYPE put_ReadMark(VARIANT_BOOL v) override { return put(2, v); }
    HRESULT STDMETHODCALLTYPE get_Baudrate(LONG* v) override { return get(3, v); }
    HRESULT STDMETHODCALLTYPE put_Baudrate(LONG v) override { return put(3, v); }
    HRESULT STDMETHODCALLTYPE ConnectNetwork(BSTR* ip, LONG port, LONG pw, VARIANT_BOOL* r) override { return call(43, r, ip, port, pw); }
    HRESULT STDMETHODCALLTYPE SelectDevice(LONG d, VARIANT_BOOL* r) override { return call(44, r, d); }
    HRESULT STDMETHODCALLTYPE SetTerminalEnabled(LONG d, LONG flag, VARIANT_BOOL* r) override { return call(18, r, d, flag); }
    HRESULT STDMETHODCALLTYPE ReadStatusValue(LONG d, LONG s, LONG* v, VARIANT_BOOL* r) override { return call(15, r, d, s, v); }
    HRESULT STDMETHODCALLTYPE StartNewRecordRead(LONG d, VARIANT_BOOL* r) override { return call(9, r, d); }
    HRESULT STDMETHODCALLTYPE FetchNewRecord(LONG d, LONG* v1, LONG* v2, LONG* v3, LONG* v4, LONG* v5, LONG* v6, LONG* v7, LONG* v8, LONG* v9, VARIANT_BOOL* r) override { return call(10, r, d, v1, v2, v3, v4, v5, v6, v7, v8, v9); }
    HRESULT STDMETHODCALLTYPE StartRecordRead(LONG d, VARIANT_BOOL* r) override { return call(13, r, d); }
    HRESULT STDMETHODCALLTYPE FetchRecord(LONG d, LONG* v1, LONG* v2, LONG* v3, LONG* v4, LONG* v5, LONG* v6, LONG* v7, LONG* v8, LONG* v9, VARIANT_BOOL* r) override { return call(14, r, d, v1, v2, v3, v4, v5, v6, v7, v8, v9); }
    HRESULT STDMETHODCALLTYPE ClearRecordStore(LONG d, VARIANT_BOOL* r) override { return call(33, r, d); }
    HRESULT STDMETHODCALLTYPE DoorCommand(LONG d, LONG c, VARIANT_BOOL* r) override { return call(40, r, d, c); }
    HRESULT STDMETHODCALLTYPE CloseConnection() override { return callVoid(45); }
    // clang-format on
};

class SB100DSPCObject final : public NineValueObject<_DSB100DSPC> {
public:
    using NineValueObject::NineValueObject;
};

// "Quorvex": FP_CLOCK, the family's operations and its own.
class FP_CLOCKObject final : public NineValueObject<_DFP_CLOCK> {
public:
    using NineValueObject::NineValueObject;
    // clang-format off
    HRESULT STDMETHODCALLTYPE get_IsUSB(VARIANT_BOOL* v) override { return get(6, v); }
    HRESULT STDMETHODCALLTYPE put_IsUSB(VARIANT_BOOL v) override { return put(6, v); }
    HRESULT STDMETHODCALLTYPE SyncTerminalClock(LONG d, VARIANT_BOOL* r) override { return call(20, r, d); }
    HRESULT STDMETHODCALLTYPE ClearAdministrators(LONG d, VARIANT_BOOL* r) override { return call(55, r, d); }
    HRESULT STDMETHODCALLTYPE DownloadEnrolData(LONG d, LONG p, LONG e, LONG b, LONG* priv, VARIANT* data, LONG* pw, VARIANT_BOOL* r) override { return call(4, r, d, p, e, b, priv, data, pw); }
    HRESULT STDMETHODCALLTYPE UploadEnrolData(LONG d, LONG p, LONG e, LONG b, LONG priv, VARIANT* data, LONG pw, VARIANT_BOOL* r) override { return call(5, r, d, p, e, b, priv, data, pw); }
    // clang-format on
};

// "Nideka": FK524PXN. Its address goes by value.
class FK524PXNObject final : public DualControl<_DFK524PXN> {
public:
    using DualControl::DualControl;
    // clang-format off
    HRESULT STDMETHODCALLTYPE get_CommPort(LONG* v) override { return get(1, v); }
    HRESULT STDMETHODCALLTYPE put_CommPort(LONG v) override { return put(1, v); }
    HRESULT STDMETHODCALLTYPE get_ReadMark(VARIANT_BOOL* v) override { return get(2, v); }
    HRESULT STDMETHODCALLTYPE put_ReadMark(VARIANT_BOOL v) override { return put(2, v); }
    HRESULT STDMETHODCALLTYPE get_UsingModem(VARIANT_BOOL* v) override { return get(3, v); }
    HRESULT STDMETHODCALLTYPE put_UsingModem(VARIANT_BOOL v) override { return put(3, v); }
    HRESULT STDMETHODCALLTYPE get_TelNumber(BSTR* v) override { return get(4, v); }
    HRESULT STDMETHODCALLTYPE put_TelNumber(BSTR v) override { return put(4, v); }
    HRESULT STDMETHODCALLTYPE get_waitDialTime(LONG* v) override { return get(5, v); }
    HRESULT STDMETHODCALLTYPE put_waitDialTime(LONG v) override { return put(5, v); }
    HRESULT STDMETHODCALLTYPE get_Baudrate(LONG* v) override { return get(61, v); }
    HRESULT STDMETHODCALLTYPE put_Baudrate(LONG v) override { return put(61, v); }
    HRESULT STDMETHODCALLTYPE CloseConnection() override { return callVoid(41); }
    HRESULT STDMETHODCALLTYPE ConnectNetwork(BSTR ip, LONG port, LONG pw, VARIANT_BOOL* r) override { return call(42, r, ip, port, pw); }
    HRESULT STDMETHODCALLTYPE SelectDevice(LONG d, LONG port, LONG baud, VARIANT_BOOL* r) override { return call(40, r, d, port, baud); }
    HRESULT STDMETHODCALLTYPE SyncTerminalClock(LONG d, VARIANT_BOOL* r) override { return call(16, r, d); }
    HRESULT STDMETHODCALLTYPE SetTerminalEnabled(LONG d, LONG flag, VARIANT_BOOL* r) override { return call(12, r, d, flag); }
    HRESULT STDMETHODCALLTYPE ReadStatusValue(LONG d, LONG s, LONG* v, VARIANT_BOOL* r) override { return call(13, r, d, s, v); }
    HRESULT STDMETHODCALLTYPE StartNewRecordRead(LONG d, VARIANT_BOOL* r) override { return call(9, r, d); }
    HRESULT STDMETHODCALLTYPE StartRecordRead(LONG d, VARIANT_BOOL* r) override { return call(10, r, d); }
    HRESULT STDMETHODCALLTYPE FetchRecord(LONG d, LONG* v1, LONG* v2, LONG* v3, LONG* v4, LONG* v5, LONG* v6, LONG* v7, LONG* v8, VARIANT_BOOL* r) override { return call(27, r, d, v1, v2, v3, v4, v5, v6, v7, v8); }
    HRESULT STDMETHODCALLTYPE ClearRecordStore(LONG d, VARIANT_BOOL* r) override { return call(35, r, d); }
    // clang-format on
};

template <class Object> IDispatch* make(const void* context) {
    const auto& c = *static_cast<const ControlClass*>(context);
    try {
        auto control = createControl(c.clsid);
        if (!control)
            return nullptr;
        auto* object = new Object(std::move(control), c);
        return object;
    } catch (...) {
        return nullptr;
    }
}

com::ClassFactory g_factories[] = {
    {make<SBXPCObject>, &ControlClasses[0]},
    {make<SB100DSPCObject>, &ControlClasses[1]},
    {make<FP_CLOCKObject>, &ControlClasses[2]},
    {make<FK524PXNObject>, &ControlClasses[3]},
};
static_assert(std::size(g_factories) == ControlClasses.size());

std::wstring libraryId() {
    wchar_t text[64];
    StringFromGUID2(LIBID_YoklamaStandinControls, text, 64);
    return text;
}

std::vector<com::ServerClass> serverClasses() {
    std::vector<com::ServerClass> classes;
    for (const auto& c : ControlClasses)
        classes.push_back({win::wide(c.clsid),
                           win::wide(c.name) + L" (Yoklama stand-in)",
                           {},
                           libraryId(),
                           true,
                           ControlMiscStatus});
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
        const HRESULT hr = standins::com::registerServer(standins::serverClasses());
        return FAILED(hr) ? hr : standins::com::registerTypeLibrary();
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
    try {
        standins::com::unregisterTypeLibrary();
        return standins::com::unregisterServer(standins::serverClasses());
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}
