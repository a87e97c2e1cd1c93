#include "platform/Dispatch.h"
#include "platform/Errors.h"
#include "platform/win/ComObject.h"
#include "platform/win/WinText.h"

#include <objbase.h>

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

// The object of a class by its interface for late binding, from an
// in-process server as the makers ship their controls.
std::unique_ptr<win::ComObject> createInstance(const CLSID& clsid, std::string_view name) {
    IDispatch* object = nullptr;
    const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                        reinterpret_cast<void**>(&object));
    if (hr == REGDB_E_CLASSNOTREG || hr == CO_E_CLASSSTRING)
        throw notRegistered(name);
    if (FAILED(hr) || object == nullptr)
        throw DispatchError("Denetim oluşturulamadı: " + std::string(name) + " (" +
                            win::systemMessage(static_cast<DWORD>(hr)) + ")");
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
    return createInstance(clsid, clsidText);
}

std::unique_ptr<AutomationObject> ControlHost::createAutomation(std::string_view progIdText) {
    enterApartment();
    const std::string name = trimmed(progIdText);
    CLSID clsid{};
    if (name.empty() || FAILED(CLSIDFromProgID(win::wide(name).c_str(), &clsid)))
        throw notRegistered(progIdText);
    return createInstance(clsid, progIdText);
}

} // namespace yoklama::platform
