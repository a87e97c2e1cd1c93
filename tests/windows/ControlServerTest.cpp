// The four stand-in controls as the Windows program meets them: an in-process
// COM server registered with regsvr32, each control created by its class
// identifier through the program's own control host and called by dispatch
// id, talking over Winsock to a termsim that runs natively on Linux.
#include "DispatchFailure.h"
#include "Termsim.h"
#include "platform/Dispatch.h"
#include "platform/Errors.h"
#include "platform/win/ComObject.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <windows.h>

#include <ocidl.h>
#include <oleauto.h>
#include <olectl.h>

namespace yoklama::platform {
namespace {

using namespace yoklama::test;

const char* const M1 = "{2894E36D-6941-48E0-ABF9-0D38241884FB}";
const char* const M2 = "{15DB6EAF-4D11-4ECF-A342-2A446B85A58B}";
const char* const Quorvex = "{87733ee1-d095-442b-a200-6de90c5c8318}"; // identifiers compare without case
const char* const Nideka = "{5AB97943-73D7-4385-BF44-5E4FFCFEBE8C}";

// One control: calls by dispatch id with the given arguments.
struct Control {
    std::unique_ptr<DispatchObject> object;

    template <class... A> bool operator()(int dispId, A... a) {
        std::array<OleVariant, sizeof...(A)> args{OleVariant(a)...};
        return toBool(object->invoke(dispId, args));
    }
    // A fetch: the device and then a reference for each value.
    bool fetch(int dispId, std::int32_t device, std::vector<std::int32_t>& values) {
        std::vector<OleVariant> args{OleVariant(device)};
        for (auto& v : values)
            args.emplace_back(&v);
        return toBool(object->invoke(dispId, args));
    }
    void close(int dispId) { object->invoke(dispId, {}); }
    std::string failure() const { return object->lastFailureText(); }
};

// Each control's own dispatch ids for the steps of a collection of new
// records, as the POSIX stand-ins have them.
struct ControlCase {
    const char* name;
    const char* clsid;
    TermsimIndex terminal;
    std::int32_t password;
    int connect, select, enable, status, startNew, fetchNew, close;
    std::size_t values; // fetched per record
    std::size_t yearAt; // where the year is among them
};
void PrintTo(const ControlCase& c, std::ostream* os) {
    *os << c.name;
}

const ControlCase controlCases[] = {
    {"SBXPC", M1, SbxpcTerminal, 77, 51, 0, 22, 19, 13, 14, 55, 10, 4},
    {"SB100DSPC", M2, Sb100dspcTerminal, 0, 43, 44, 18, 15, 9, 10, 45, 9, 4},
    {"FP_CLOCK", Quorvex, FpClockTerminal, 0, 43, 44, 18, 15, 9, 10, 45, 9, 4},
    {"FK524PXN", Nideka, Fk524pxnTerminal, 0, 42, 40, 12, 13, 9, 27, 41, 8, 3},
};

class ControlServerTest : public ::testing::TestWithParam<ControlCase> {
protected:
    ControlHost host;
};

// Connect, take the terminal out of operation, read its new records, put it
// back: each step lands on the terminal, and what was read counts as
// collected only once the last record was fetched.
TEST_P(ControlServerTest, CollectsNewRecordsFromTermsim) {
    const ControlCase& c = GetParam();
    const int port = termsimPort(c.terminal);
    ASSERT_NE(port, 0);
    const std::int32_t device = termsimTerminals()[c.terminal].device;
    Control control{host.create(c.clsid)};

    // The address goes as each control declares it: a BSTR by reference to
    // all but FK524PXN, which takes it by value.
    std::string ip = "127.0.0.1";
    if (c.connect == 51) {
        // M1 takes the device first.
        ASSERT_TRUE(control(c.connect, device, &ip, port, c.password)) << control.failure();
    } else {
        if (c.select == 40)
            ASSERT_TRUE(control(c.connect, ip, port, c.password)) << control.failure();
        else
            ASSERT_TRUE(control(c.connect, &ip, port, c.password)) << control.failure();
        if (c.select == 40)
            ASSERT_TRUE(control(c.select, device, 3, 38400)) << control.failure();
        else
            ASSERT_TRUE(control(c.select, device)) << control.failure();
    }
    EXPECT_EQ(control.failure(), "");

    ASSERT_TRUE(control(c.enable, device, 0));
    std::string state = termsimState(c.terminal);
    EXPECT_EQ(stateValue(state, "enabled"), 0);
    const long long stored = stateValue(state, "recordCount");
    const long long markBefore = stateValue(state, "readMark");

    std::int32_t count = -1;
    ASSERT_TRUE(control(c.status, device, 6, &count));
    EXPECT_EQ(count, stored);

    ASSERT_TRUE(control(c.startNew, device));
    std::vector<std::int32_t> values(c.values, -1);
    long long fetched = 0;
    while (control.fetch(c.fetchNew, device, values)) {
        ++fetched;
        EXPECT_EQ(values[c.yearAt], 2026);
        EXPECT_EQ(values[c.yearAt + 1], 12);
        EXPECT_EQ(stateValue(termsimState(c.terminal), "readMark"), markBefore) << "not yet collected";
    }
    EXPECT_EQ(fetched, stored - markBefore);
    EXPECT_EQ(control.failure(), "") << "the end of the read was told to the terminal";
    EXPECT_EQ(stateValue(termsimState(c.terminal), "readMark"), stored);

    ASSERT_TRUE(control(c.enable, device, 1));
    control.close(c.close);
    state = termsimState(c.terminal);
    EXPECT_EQ(stateValue(state, "enabled"), 1);
    EXPECT_EQ(stateValue(state, "recordCount"), stored) << "nothing was cleared";
}

INSTANTIATE_TEST_SUITE_P(Controls, ControlServerTest, ::testing::ValuesIn(controlCases),
                         [](const auto& p) { return std::string(p.param.name); });

class ControlFailureTest : public ::testing::Test {
protected:
    ControlHost host;
    Control m1{host.create(M1)};
    std::string ip = "127.0.0.1";
};

// A failed operation's text reaches the program as the control's text of its
// last failure, Turkish letters and all; a call that succeeds clears it.
TEST_F(ControlFailureTest, TheTerminalsRefusalIsTheFailureText) {
    const int port = termsimPort(SbxpcTerminal);
    EXPECT_FALSE(m1(51, 1, &ip, port, 78));
    EXPECT_EQ(m1.failure(), "şifre yanlış");
    ASSERT_TRUE(m1(51, 1, &ip, port, 77));
    EXPECT_EQ(m1.failure(), "");
    EXPECT_FALSE(m1(22, 9, 1)) << "wrong device number";
    EXPECT_NE(m1.failure(), "");
    m1.close(55);
}

TEST_F(ControlFailureTest, TransportFailuresGiveTheClientsTexts) {
    ASSERT_TRUE(m1(51, 1, &ip, termsimPort(DroppingTerminal), 0));
    EXPECT_FALSE(m1(13, 1)) << "a bulk answer cut short fails the read";
    EXPECT_EQ(m1.failure(), "terminal bağlantıyı kapattı");
    m1.close(55);
    EXPECT_EQ(stateValue(termsimState(DroppingTerminal), "readMark"), 0)
        << "an interrupted read delivers the records again";

    const int refusing = termsimPort(RefusingTerminal);
    EXPECT_FALSE(m1(51, 1, &ip, refusing, 0));
    const std::string refused = "127.0.0.1:" + std::to_string(refusing) + " bağlantı kurulamadı: ";
    EXPECT_EQ(m1.failure().rfind(refused, 0), 0u) << m1.failure();
    EXPECT_GT(m1.failure().size(), refused.size()) << "with the system's reason";

    // The controls' answer timeout comes from the environment, read at each
    // connection.
    _putenv_s("YOKLAMA_TERMINAL_TIMEOUT_MS", "300");
    EXPECT_FALSE(m1(51, 1, &ip, termsimPort(SilentTerminal), 0));
    _putenv_s("YOKLAMA_TERMINAL_TIMEOUT_MS", "");
    EXPECT_EQ(m1.failure(), "terminal yanıt vermedi (300 ms)");

    for (const char* addr : {"192.168.1.224", "10.0.0.1", "example.com"}) {
        std::string remote = addr;
        EXPECT_FALSE(m1(51, 1, &remote, 5005, 0)) << addr;
        EXPECT_EQ(m1.failure().rfind(std::string(addr) + " bu makinenin dışında", 0), 0u) << m1.failure();
    }
}

// A call the control's declaration does not allow is refused by the system's
// type-library dispatch before the control sees it, and named as the host
// names such refusals; what the control itself raises comes as the
// exception's description, the same text as on Linux.
TEST_F(ControlFailureTest, RaisedErrorsKeepTheirText) {
    OleVariant notATemplate(std::int32_t{5});
    EXPECT_EQ(failureOf([&] { m1(8, 1, 7, 1, 2, 0, &notATemplate, 354); }),
              "UploadEnrolData: şablon bir dizi olmalı");
    EXPECT_EQ(
        failureOf([&] { m1(51, 1, &ip, 4000); }),
        "Dağıtım kimliği 51: bağımsız değişken sayısı yanlış (3 verildi), DISP_E_BADPARAMCOUNT 0x8002000E");
    EXPECT_EQ(failureOf([&] { m1(999); }),
              "Dağıtım kimliği 999: bu biçimde çağrılamaz, DISP_E_MEMBERNOTFOUND 0x80020003");
    EXPECT_EQ(failureOf([&] { m1(19, 1, 6, 0); }),
              "Dağıtım kimliği 19: 3. bağımsız değişken uygun değil, DISP_E_TYPEMISMATCH 0x80020005");
}

// A template comes back through a variant by reference as an array, and goes
// out again as one.
TEST_F(ControlFailureTest, TemplatesTravelAsArraysByReference) {
    ASSERT_TRUE(m1(51, 1, &ip, termsimPort(SbxpcTerminal), 77));
    std::int32_t a = -1, b = -1;
    OleVariant data;
    ASSERT_TRUE(m1(6, 1, 5, 1, 1, &a, &data, &b)) << m1.failure();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    const auto* items = data.get<VariantArray>();
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->items.size(), 354u);
    OleVariant upload(*items);
    EXPECT_TRUE(m1(8, 1, 7, 1, 2, 0, &upload, 354)) << m1.failure();
    m1.close(55);
    EXPECT_NE(termsimState(SbxpcTerminal).find(R"("person":7)"), std::string::npos);
}

// COM objects go by Release, never by delete through an interface pointer.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// A client site of the test's own, which answers nothing.
class BareSite final : public IOleClientSite {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite)) {
            *out = static_cast<IOleClientSite*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refs); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--m_refs); }
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer**) override { return E_NOINTERFACE; }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }
    long references() const { return m_refs; }

private:
    long m_refs = 1;
};

template <class I> I* interfaceOf(IUnknown* object, REFIID iid) {
    I* out = nullptr;
    if (FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(&out))))
        return nullptr;
    return out;
}

// Each stand-in behaves as a control made with the usual frameworks does
// outside a container: it asks for its client site first, refuses its
// initialisation without one, and its methods and properties until it was
// initialised; once sited and initialised it serves.
TEST(StandinControlTest, MustBeSitedAndInitialisedBeforeItServes) {
    const HRESULT apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // A one-argument operation of each: a clock step or a device selection.
    const struct {
        const char* clsid;
        int operation;
    } controls[] = {{M1, 25}, {M2, 44}, {Quorvex, 44}, {Nideka, 16}};
    for (const auto& [clsidText, operation] : controls) {
        SCOPED_TRACE(clsidText);
        CLSID clsid{};
        std::wstring wide(clsidText, clsidText + std::strlen(clsidText));
        ASSERT_TRUE(SUCCEEDED(CLSIDFromString(wide.c_str(), &clsid)));
        IUnknown* object = nullptr;
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&object)),
                  S_OK);
        auto* ole = interfaceOf<IOleObject>(object, IID_IOleObject);
        auto* persist = interfaceOf<IPersistStreamInit>(object, IID_IPersistStreamInit);
        auto* dispatch = interfaceOf<IDispatch>(object, IID_IDispatch);
        ASSERT_NE(ole, nullptr);
        ASSERT_NE(persist, nullptr);
        ASSERT_NE(dispatch, nullptr);
        DWORD misc = 0;
        EXPECT_EQ(ole->GetMiscStatus(DVASPECT_CONTENT, &misc), S_OK);
        EXPECT_NE(misc & OLEMISC_SETCLIENTSITEFIRST, 0u);
        {
            win::ComObject control(dispatch);
            std::vector<OleVariant> none;
            std::vector<OleVariant> device{1};
            EXPECT_EQ(failureOf([&] { control.invoke(operation, device); }),
                      "Denetim başlatılmadı (InitNew çağrılmadı)");
            EXPECT_EQ(failureOf([&] { control.invoke(1, none); }),
                      "Denetim başlatılmadı (InitNew çağrılmadı)")
                << "a property too";

            EXPECT_EQ(persist->InitNew(), E_UNEXPECTED) << "before its site";
            BareSite site;
            EXPECT_EQ(ole->SetClientSite(&site), S_OK);
            EXPECT_EQ(persist->InitNew(), S_OK);
            EXPECT_EQ(persist->InitNew(), E_UNEXPECTED) << "a second time";
            EXPECT_EQ(toInt32(control.invoke(1, none)), 0) << "CommPort at its default";
            EXPECT_FALSE(toBool(control.invoke(operation, device))) << "served: no terminal yet";
            EXPECT_EQ(ole->Close(OLECLOSE_NOSAVE), S_OK);
            EXPECT_EQ(ole->SetClientSite(nullptr), S_OK);
            EXPECT_EQ(site.references(), 1) << "the control let its site go";
        }
        dispatch->Release();
        persist->Release();
        ole->Release();
        object->Release();
    }
    if (SUCCEEDED(apartment))
        CoUninitialize();
}

// The text value of a registry key of the classes, empty when it is missing.
std::wstring classesValue(const std::wstring& key, const wchar_t* name = nullptr) {
    wchar_t text[1024];
    DWORD bytes = sizeof text;
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &bytes) !=
        ERROR_SUCCESS)
        return {};
    return text;
}

// The server registers each class as a control, with its type library and
// the misc status a container reads before it creates one, and the type
// library itself as this server's.
TEST(StandinControlTest, ClassesAreRegisteredAsControlsWithTheirTypeLibrary) {
    const std::wstring library = L"{07FDFB5A-F804-4429-AB84-55A575F920B9}";
    std::wstring server;
    for (const char* clsidText : {M1, M2, Quorvex, Nideka}) {
        SCOPED_TRACE(clsidText);
        std::wstring key = L"CLSID\\" + std::wstring(clsidText, clsidText + std::strlen(clsidText));
        CharUpperW(key.data());
        EXPECT_EQ(classesValue(key + L"\\TypeLib"), library);
        EXPECT_EQ(classesValue(key + L"\\Version"), L"1.0");
        HKEY control = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, (key + L"\\Control").c_str(), 0, KEY_READ, &control),
                  ERROR_SUCCESS);
        if (control != nullptr)
            RegCloseKey(control);
        const DWORD misc = std::wcstoul(classesValue(key + L"\\MiscStatus\\1").c_str(), nullptr, 10);
        EXPECT_NE(misc & OLEMISC_SETCLIENTSITEFIRST, 0u);
        server = classesValue(key + L"\\InprocServer32");
    }
    CLSID libraryId{};
    ASSERT_TRUE(SUCCEEDED(CLSIDFromString(library.c_str(), &libraryId)));
    BSTR path = nullptr;
    ASSERT_EQ(QueryPathOfRegTypeLib(libraryId, 1, 0, 0, &path), S_OK);
    EXPECT_EQ(lstrcmpiW(path, server.c_str()), 0);
    SysFreeString(path);
}

} // namespace
} // namespace yoklama::platform
