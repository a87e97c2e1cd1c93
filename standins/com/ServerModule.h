#pragma once

// What the stand-ins' in-process COM servers share: the count of live objects
// that decides whether the library may be unloaded, a class factory, the
// thread's error object that carries a control's text of its last failure,
// and the registration regsvr32 asks for.

#include <atomic>
#include <span>
#include <string>

#include <windows.h>

#include <oaidl.h>

// COM objects go by Release, never by delete through an interface pointer:
// the interfaces have no virtual destructor by design, and every server
// source that includes this defines such objects.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace standins::com {

// The library's objects and server locks; DllCanUnloadNow's answer.
void objectCreated();
void objectDestroyed();
HRESULT canUnloadNow();

// IUnknown and the type-information part of IDispatch for objects that have
// no type library: callers go by dispatch id or by name, late-bound. Counts
// itself among the library's objects.
class DispatchBase : public IDispatch {
public:
    DispatchBase() { objectCreated(); }
    virtual ~DispatchBase() { objectDestroyed(); }
    DispatchBase(const DispatchBase&) = delete;
    DispatchBase& operator=(const DispatchBase&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;

protected:
    // Further interfaces of a derived object, with a reference taken; null
    // for none.
    virtual void* otherInterface(REFIID) { return nullptr; }

private:
    std::atomic<long> m_refs{1};
};

// Makes the objects of one class: a new object with one reference, or null
// when memory ran out.
class ClassFactory final : public IClassFactory {
public:
    using Make = IDispatch* (*)(const void* context);
    ClassFactory(Make make, const void* context) : m_make(make), m_context(context) {}
    ClassFactory(const ClassFactory&) = delete;
    ClassFactory& operator=(const ClassFactory&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; } // lives as long as the library
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    Make m_make;
    const void* m_context;
};

// The thread's error object (SetErrorInfo) after a call: the object's text of
// its last failure, UTF-8, from `source`; an empty text clears it, so that the
// caller never reads an older one as this call's.
void setFailureText(const std::string& text, const wchar_t* source);
// The thread's error object with the text, from `source`, for the interface
// `iid` whose call failed.
void setErrorText(const std::string& text, const wchar_t* source, REFIID iid);

// DISP_E_EXCEPTION, with the text as the exception's description.
HRESULT exception(EXCEPINFO* info, const wchar_t* source, const std::string& text);

// One class of a server, for the registry: class identifier (braced), a name
// for people, a ProgID or nothing, the type library that declares it (its
// identifier, braced, version 1.0) or nothing, and whether it is an ActiveX
// control: then its registration says so (the Control key) and gives a
// container its misc status for the content aspect before it is created.
struct ServerClass {
    std::wstring clsid;
    std::wstring name;
    std::wstring progId;
    std::wstring typeLib = {};
    bool control = false;
    DWORD miscStatus = 0;
};

// Registers the classes as this library's in-process servers (apartment
// threaded) for the current user (HKEY_CURRENT_USER\Software\Classes), which
// needs no administrator. Where the system's view of the classes does not show
// the user's own (Wine's COM reads the machine's only), the machine's classes
// get them too. A 32-bit library run by the 32-bit regsvr32 lands in the
// registry's 32-bit view, where 32-bit callers look.
HRESULT registerServer(std::span<const ServerClass> classes);
// Takes the classes out again, where they name this library.
HRESULT unregisterServer(std::span<const ServerClass> classes);

// The type library this library carries as its TYPELIB resource 1, loaded once
// and kept for the life of the process (no reference is handed out); null when
// there is none.
ITypeLib* embeddedTypeLibrary();

// Registers that type library for the current user (with the interfaces it
// declares, so that the system marshals them as automation interfaces), and
// for the machine as well where the merged view does not show the user's own
// registration (Wine's). unregisterTypeLibrary takes it out where it names this
// library.
HRESULT registerTypeLibrary();
HRESULT unregisterTypeLibrary();

} // namespace standins::com
