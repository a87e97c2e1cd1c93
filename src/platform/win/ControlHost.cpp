#include "platform/Dispatch.h"
#include "platform/Errors.h"
#include "platform/Library.h"
#include "platform/win/ComObject.h"
#include "platform/win/WinText.h"

#include <cstdio>
#include <optional>

#include <objbase.h>
#include <ocidl.h>

namespace yoklama::platform {

namespace {

// COM for the calling thread, as a single-threaded apartment: controls are
// created and called on the thread that runs the sequences. Entered once per
// thread, on the first creation there, and left when the thread ends. A
// thread that is already in an apartment of the other kind stays in it.
class Apartment {
public:
    Apartment() : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~Apartment() {
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;

private:
    HRESULT m_result;
};

void enterApartment() {
    thread_local Apartment apartment;
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

DispatchError notRegistered(std::string_view name) {
    return DispatchError("Sınıf kayıtlı değil: " + std::string(name));
}

const char* bitness(bool sixtyFour) {
    return sixtyFour ? "64 bit (x64)" : "32 bit (x86)";
}

// The file registered as the class's in-process server, in this program's
// view of the registry or the view of the other bitness (view: a
// KEY_WOW64_* flag, 0 for this program's own).
std::optional<std::wstring> registeredServer(const CLSID& clsid, REGSAM view) {
    wchar_t text[64];
    if (StringFromGUID2(clsid, text, 64) == 0)
        return std::nullopt;
    HKEY key = nullptr;
    const std::wstring name = std::wstring(L"CLSID\\") + text + L"\\InprocServer32";
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, name.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0;
    DWORD size = 0;
    std::wstring value;
    if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
        value.resize(size / sizeof(wchar_t) + 1);
        if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) !=
            ERROR_SUCCESS)
            value.clear();
        value.resize(wcsnlen(value.c_str(), value.size()));
    }
    RegCloseKey(key);
    if (type == REG_EXPAND_SZ && !value.empty()) {
        std::wstring expanded(32768, L'\0');
        const DWORD n = ExpandEnvironmentStringsW(value.c_str(), expanded.data(), 32768);
        if (n > 0 && n <= 32768)
            value.assign(expanded.c_str());
    }
    if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"')
        value = value.substr(1, value.size() - 2);
    return value;
}

// A class this program's view does not know may be registered for programs
// of the other bitness (a 32-bit control registered by the 32-bit regsvr32 and
// a 64-bit program): the operator is told so, since he did register it.
DispatchError notRegistered(std::string_view name, const CLSID& clsid) {
    const bool sixtyFour = sizeof(void*) == 8;
    const auto other = registeredServer(clsid, sixtyFour ? KEY_WOW64_32KEY : KEY_WOW64_64KEY);
    if (!other || registeredServer(clsid, 0))
        return notRegistered(name);
    return DispatchError("Sınıf kayıtlı değil: " + std::string(name) + " (yalnız " + bitness(!sixtyFour) +
                         " programlar için kayıtlı: " + win::utf8(*other) + "; bu program " +
                         bitness(sixtyFour) + ")");
}

// Why a registered class could not serve, when its registered file is the
// reason: gone, or no library this program can load. The system's own code
// says neither (Wine's is "access denied", Windows's "module not found").
std::string serverTrouble(const CLSID& clsid) {
    const auto server = registeredServer(clsid, 0);
    if (!server || server->empty())
        return {};
    Library::Status status{};
    std::string error;
    if (Library::loadPath(std::filesystem::path(*server), &status, &error) != nullptr)
        return {};
    return status == Library::Status::NotFound ? "kayıtlı dosyası " + error : error;
}

std::string hresultText(HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    return code;
}

DispatchError notLicensed(std::string_view name) {
    return DispatchError("Denetim lisanslı ve bu bilgisayarda lisansı yok: " + std::string(name) +
                         " (CLASS_E_NOTLICENSED " + hresultText(CLASS_E_NOTLICENSED) + ")");
}

// A licensed control refuses plain creation. A container then asks its
// class factory for the licence: where this computer holds it, a key for
// this one creation; where it does not, the control cannot be had here.
IUnknown* createLicensed(const CLSID& clsid, std::string_view name) {
    IClassFactory2* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory2,
                                  reinterpret_cast<void**>(&factory));
    if (FAILED(hr) || factory == nullptr)
        throw notLicensed(name);
    LICINFO info{};
    info.cbLicInfo = sizeof info;
    BSTR key = nullptr;
    if (FAILED(factory->GetLicInfo(&info)) || !info.fLicVerified || !info.fRuntimeKeyAvail ||
        FAILED(factory->RequestLicKey(0, &key)) || key == nullptr) {
        factory->Release();
        SysFreeString(key);
        throw notLicensed(name);
    }
    IUnknown* object = nullptr;
    hr = factory->CreateInstanceLic(nullptr, nullptr, IID_IUnknown, key, reinterpret_cast<void**>(&object));
    SysFreeString(key);
    factory->Release();
    if (hr == CLASS_E_NOTLICENSED)
        throw notLicensed(name);
    if (FAILED(hr) || object == nullptr)
        throw DispatchError("Denetim oluşturulamadı: " + std::string(name) + " (" +
                            win::systemMessage(static_cast<DWORD>(hr)) + " " + hresultText(hr) + ")");
    return object;
}

// Why creation failed, for a code that is not about the licence.
[[noreturn]] void creationFailed(HRESULT hr, const CLSID& clsid, std::string_view name) {
    if (hr == REGDB_E_CLASSNOTREG)
        throw notRegistered(name, clsid);
    if (hr == CO_E_CLASSSTRING)
        throw notRegistered(name);
    std::string why = serverTrouble(clsid);
    if (why.empty())
        why = win::systemMessage(static_cast<DWORD>(hr));
    throw DispatchError("Denetim oluşturulamadı: " + std::string(name) + " (" + why + ")");
}

// A control from its in-process server, as the makers ship their controls,
// created and made ready as an ActiveX container does before its first call
// (see Embedding), and called by dispatch id.
std::unique_ptr<win::ComObject> createControl(const CLSID& clsid, std::string_view name) {
    IUnknown* object = nullptr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                  reinterpret_cast<void**>(&object));
    if (hr == CLASS_E_NOTLICENSED)
        object = createLicensed(clsid, name);
    else if (FAILED(hr) || object == nullptr)
        creationFailed(hr, clsid, name);
    IDispatch* dispatch = nullptr;
    hr = object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    if (FAILED(hr) || dispatch == nullptr) {
        object->Release();
        throw DispatchError("Denetim oluşturulamadı: " + std::string(name) +
                            " (IDispatch arabirimi yok: bu program denetimleri onunla çağırır)");
    }
    std::unique_ptr<win::Embedding> embedding;
    try {
        embedding = win::Embedding::embed(object, name);
    } catch (...) {
        dispatch->Release();
        object->Release();
        throw;
    }
    object->Release();
    auto wrapped = std::make_unique<win::ComObject>(dispatch, std::move(embedding));
    dispatch->Release(); // the wrapper holds its own
    return wrapped;
}

// An automation object by its interface for late binding, used as it is.
std::unique_ptr<win::ComObject> createAutomationObject(const CLSID& clsid, std::string_view name) {
    IDispatch* object = nullptr;
    const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                        reinterpret_cast<void**>(&object));
    if (FAILED(hr) || object == nullptr)
        creationFailed(hr, clsid, name);
    auto wrapped = std::make_unique<win::ComObject>(object);
    object->Release(); // the wrapper holds its own
    return wrapped;
}

} // namespace

struct ControlHost::Impl {};

// Windows keeps its classes in the system registry: there is no file.
std::filesystem::path ControlHost::defaultRegistry() {
    return {};
}

ControlHost::ControlHost(std::filesystem::path) : m_impl(std::make_unique<Impl>()) {}

ControlHost::~ControlHost() = default;

std::unique_ptr<DispatchObject> ControlHost::create(std::string_view clsidText) {
    enterApartment();
    const std::string name = trimmed(clsidText);
    // Only a class identifier in braces: the system would take a ProgID here too.
    if (name.empty() || name.front() != '{')
        throw notRegistered(clsidText);
    CLSID clsid{};
    if (FAILED(CLSIDFromString(win::wide(name).c_str(), &clsid)))
        throw notRegistered(clsidText);
    return createControl(clsid, clsidText);
}

ControlRegistration ControlHost::registration(std::string_view clsidText) {
    ControlRegistration r;
    const std::string name = trimmed(clsidText);
    CLSID clsid{};
    if (name.empty() || name.front() != '{' || FAILED(CLSIDFromString(win::wide(name).c_str(), &clsid)))
        return r;
    const bool sixtyFour = sizeof(void*) == 8;
    auto server = registeredServer(clsid, 0);
    if (!server) {
        server = registeredServer(clsid, sixtyFour ? KEY_WOW64_32KEY : KEY_WOW64_64KEY);
        if (!server)
            return r;
        r.otherBitness = bitness(!sixtyFour);
    } else {
        r.registered = true;
    }
    r.file = std::filesystem::path(*server);
    const DWORD attributes = GetFileAttributesW(server->c_str());
    r.fileExists = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    return r;
}

std::unique_ptr<AutomationObject> ControlHost::createAutomation(std::string_view progIdText) {
    enterApartment();
    const std::string name = trimmed(progIdText);
    CLSID clsid{};
    if (name.empty() || FAILED(CLSIDFromProgID(win::wide(name).c_str(), &clsid)))
        throw notRegistered(progIdText);
    return createAutomationObject(clsid, progIdText);
}

} // namespace yoklama::platform
