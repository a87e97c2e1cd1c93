#include "ServerModule.h"

#include "platform/win/WinText.h"

#include <optional>
#include <vector>

#include <oleauto.h>
#include <olectl.h>

// The per-user registration of a type library (Windows Vista and later) is in
// the system's import library, but MinGW-w64's oleauto.h does not declare it.
extern "C" {
HRESULT WINAPI RegisterTypeLibForUser(ITypeLib* library, OLECHAR* path, OLECHAR* helpFolder);
HRESULT WINAPI UnRegisterTypeLibForUser(REFGUID id, WORD major, WORD minor, LCID locale, SYSKIND system);
}

namespace standins::com {
namespace {

std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

// The library this code is linked into: the server being registered.
HMODULE thisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&thisModule), &module);
    return module;
}

std::wstring modulePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(thisModule(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size())
            return std::wstring(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

bool setValue(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    HKEY h = nullptr;
    if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG rc = RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
    return rc == ERROR_SUCCESS;
}

// A text value, or nothing when the key or value is missing or no text.
std::wstring value(HKEY root, const std::wstring& key, const wchar_t* name) {
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        bytes < sizeof(wchar_t))
        return {};
    std::wstring text(bytes / sizeof(wchar_t), L'\0');
    if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, &type, text.data(), &bytes) != ERROR_SUCCESS)
        return {};
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}

bool sameText(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

std::wstring classKey(const ServerClass& c) {
    return L"CLSID\\" + c.clsid;
}

bool writeClass(HKEY root, const std::wstring& base, const ServerClass& c, const std::wstring& path) {
    const std::wstring key = base + classKey(c);
    bool ok = setValue(root, key, nullptr, c.name) &&
              setValue(root, key + L"\\InprocServer32", nullptr, path) &&
              setValue(root, key + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
    if (ok && !c.typeLib.empty())
        ok = setValue(root, key + L"\\TypeLib", nullptr, c.typeLib) &&
             setValue(root, key + L"\\Version", nullptr, L"1.0");
    // A container reads the misc status of the content aspect (1) before it
    // has an object to ask, to know whether the client site goes first.
    if (ok && c.control)
        ok = setValue(root, key + L"\\Control", nullptr, L"") &&
             setValue(root, key + L"\\MiscStatus", nullptr, L"0") &&
             setValue(root, key + L"\\MiscStatus\\1", nullptr, std::to_wstring(c.miscStatus));
    if (ok && !c.progId.empty())
        ok = setValue(root, key + L"\\ProgID", nullptr, c.progId) &&
             setValue(root, base + c.progId, nullptr, c.name) &&
             setValue(root, base + c.progId + L"\\CLSID", nullptr, c.clsid);
    return ok;
}

// Whether the system's merged view of the classes (HKEY_CLASSES_ROOT) leads
// to this library for the class.
bool visible(const ServerClass& c, const std::wstring& path) {
    if (!sameText(value(HKEY_CLASSES_ROOT, classKey(c) + L"\\InprocServer32", nullptr), path))
        return false;
    return c.progId.empty() || sameText(value(HKEY_CLASSES_ROOT, c.progId + L"\\CLSID", nullptr), c.clsid);
}

// Removes the class from one place, where that place names this library (or,
// for the ProgID, this class).
void removeClass(HKEY root, const std::wstring& base, const ServerClass& c, const std::wstring& path) {
    if (!c.progId.empty() && sameText(value(root, base + c.progId + L"\\CLSID", nullptr), c.clsid))
        RegDeleteTreeW(root, (base + c.progId).c_str());
    if (sameText(value(root, base + classKey(c) + L"\\InprocServer32", nullptr), path))
        RegDeleteTreeW(root, (base + classKey(c)).c_str());
}

const std::wstring UserClasses = L"Software\\Classes\\";

} // namespace

void objectCreated() {
    ++g_objects;
}

void objectDestroyed() {
    --g_objects;
}

HRESULT canUnloadNow() {
    return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE;
}

HRESULT DispatchBase::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *out = otherInterface(iid);
    return *out != nullptr ? S_OK : E_NOINTERFACE;
}

ULONG DispatchBase::AddRef() {
    return static_cast<ULONG>(++m_refs);
}

ULONG DispatchBase::Release() {
    const long n = --m_refs;
    if (n == 0)
        delete this;
    return static_cast<ULONG>(n);
}

HRESULT DispatchBase::GetTypeInfoCount(UINT* count) {
    if (count == nullptr)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT DispatchBase::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info != nullptr)
        *info = nullptr;
    return E_NOTIMPL;
}

HRESULT ClassFactory::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
        *out = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    IDispatch* object = m_make(m_context);
    if (object == nullptr)
        return E_OUTOFMEMORY;
    const HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
}

HRESULT ClassFactory::LockServer(BOOL lock) {
    g_locks += lock ? 1 : -1;
    return S_OK;
}

void setFailureText(const std::string& text, const wchar_t* source) {
    if (text.empty()) {
        SetErrorInfo(0, nullptr);
        return;
    }
    setErrorText(text, source, IID_IDispatch);
}

void setErrorText(const std::string& text, const wchar_t* source, REFIID iid) {
    ICreateErrorInfo* create = nullptr;
    if (FAILED(CreateErrorInfo(&create)))
        return;
    std::wstring description = yoklama::platform::win::wide(text);
    std::wstring from = source;
    create->SetGUID(iid);
    create->SetSource(from.data());
    create->SetDescription(description.data());
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
        SetErrorInfo(0, info);
        info->Release();
    }
    create->Release();
}

HRESULT exception(EXCEPINFO* info, const wchar_t* source, const std::string& text) {
    if (info != nullptr) {
        *info = EXCEPINFO{};
        info->scode = E_FAIL;
        info->bstrSource = SysAllocString(source);
        const std::wstring description = yoklama::platform::win::wide(text);
        info->bstrDescription = SysAllocStringLen(description.data(), static_cast<UINT>(description.size()));
    }
    return DISP_E_EXCEPTION;
}

HRESULT registerServer(std::span<const ServerClass> classes) {
    const std::wstring path = modulePath();
    if (path.empty())
        return SELFREG_E_CLASS;
    bool shown = true;
    for (const auto& c : classes) {
        if (!writeClass(HKEY_CURRENT_USER, UserClasses, c, path))
            return SELFREG_E_CLASS;
        shown = shown && visible(c, path);
    }
    if (shown)
        return S_OK;
    for (const auto& c : classes) {
        if (!writeClass(HKEY_CLASSES_ROOT, L"", c, path) || !visible(c, path))
            return SELFREG_E_CLASS;
    }
    return S_OK;
}

ITypeLib* embeddedTypeLibrary() {
    static ITypeLib* const library = [] {
        ITypeLib* loaded = nullptr;
        const std::wstring path = modulePath();
        if (path.empty() || FAILED(LoadTypeLibEx(path.c_str(), REGKIND_NONE, &loaded)))
            return static_cast<ITypeLib*>(nullptr);
        return loaded;
    }();
    return library;
}

namespace {

struct LibraryKey {
    GUID id;
    WORD major, minor;
    LCID locale;
    SYSKIND system;
};

std::optional<LibraryKey> libraryKey(ITypeLib* library) {
    TLIBATTR* attr = nullptr;
    if (library == nullptr || FAILED(library->GetLibAttr(&attr)) || attr == nullptr)
        return std::nullopt;
    LibraryKey key{attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid, attr->syskind};
    library->ReleaseTLibAttr(attr);
    return key;
}

// Whether the system's merged view leads to this library for the type library.
bool typeLibraryVisible(const LibraryKey& key, const std::wstring& path) {
    BSTR registered = nullptr;
    if (FAILED(QueryPathOfRegTypeLib(key.id, key.major, key.minor, key.locale, &registered)))
        return false;
    std::wstring text(registered, SysStringLen(registered));
    SysFreeString(registered);
    text.resize(wcsnlen(text.c_str(), text.size()));
    return sameText(text, path);
}

} // namespace

HRESULT registerTypeLibrary() {
    ITypeLib* library = embeddedTypeLibrary();
    const auto key = libraryKey(library);
    std::wstring path = modulePath();
    if (!key || path.empty())
        return SELFREG_E_TYPELIB;
    HRESULT hr = RegisterTypeLibForUser(library, path.data(), nullptr);
    if (SUCCEEDED(hr) && typeLibraryVisible(*key, path))
        return S_OK;
    hr = RegisterTypeLib(library, path.data(), nullptr);
    return SUCCEEDED(hr) && typeLibraryVisible(*key, path) ? S_OK : SELFREG_E_TYPELIB;
}

HRESULT unregisterTypeLibrary() {
    const auto key = libraryKey(embeddedTypeLibrary());
    const std::wstring path = modulePath();
    if (!key)
        return S_OK;
    // Only a registration of this very file is taken out: another copy of the
    // server may be the registered one.
    if (typeLibraryVisible(*key, path)) {
        UnRegisterTypeLibForUser(key->id, key->major, key->minor, key->locale, key->system);
        if (typeLibraryVisible(*key, path))
            UnRegisterTypeLib(key->id, key->major, key->minor, key->locale, key->system);
    }
    return S_OK;
}

HRESULT unregisterServer(std::span<const ServerClass> classes) {
    const std::wstring path = modulePath();
    for (const auto& c : classes) {
        removeClass(HKEY_CURRENT_USER, UserClasses, c, path);
        removeClass(HKEY_CLASSES_ROOT, L"", c, path);
    }
    return S_OK;
}

} // namespace standins::com
