// The control host over COM, against the tests' own in-process server (the
// probe of ComProbe.h, registered with regsvr32 before the tests run): by
// class identifier and dispatch id as the drivers call their controls, by
// ProgID and member name as the conversion calls the spreadsheet.
#include "ComProbe.h"
#include "DispatchFailure.h"
#include "platform/Dispatch.h"
#include "platform/Errors.h"

#include <cwchar>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include <windows.h>

#include <oleauto.h>

namespace yoklama::platform {
namespace {

namespace probe = test::probe;

// The value of the kind a test expects, or a failure (and the kind's default)
// when it came as another kind.
template <class T> T as(const OleVariant& v) {
    if (const T* p = v.get<T>())
        return *p;
    ADD_FAILURE() << "a value of another kind (index " << v.value().index() << ")";
    return T{};
}

class ControlHostTest : public ::testing::Test {
protected:
    OleVariant invoke(int id, std::vector<OleVariant> args = {}) { return control->invoke(id, args); }

    ControlHost host;
    std::unique_ptr<DispatchObject> control = host.create(probe::ClassId);
};

TEST_F(ControlHostTest, EachArgumentKindArrivesAsItsVariant) {
    VariantArray integers{1, {OleVariant(std::int32_t{4}), OleVariant(std::int32_t{5})}};
    VariantArray mixed{0, {OleVariant(std::int32_t{4}), OleVariant(std::string("beş"))}};
    const struct {
        OleVariant value;
        int kind;
    } cases[] = {
        {OleVariant(std::int32_t{7}), VT_I4},
        {OleVariant(VariantTrue), VT_BOOL},
        {OleVariant(std::string("x")), VT_BSTR},
        {OleVariant(OleDate{45000}), VT_DATE},
        {OleVariant(1.25), VT_R8},
        {OleVariant(), VT_EMPTY},
        {OleVariant(integers), VT_ARRAY | VT_I4},
        {OleVariant(mixed), VT_ARRAY | VT_VARIANT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(as<std::int32_t>(invoke(probe::TypeOf, {c.value})), c.kind);
    }
}

TEST_F(ControlHostTest, EachKindComesBackAsItWent) {
    EXPECT_EQ(as<std::int32_t>(invoke(probe::Echo, {OleVariant(std::int32_t{-9})})), -9);
    EXPECT_TRUE(as<VariantBool>(invoke(probe::Echo, {OleVariant(VariantTrue)})));
    EXPECT_FALSE(as<VariantBool>(invoke(probe::Echo, {OleVariant(VariantFalse)})));
    EXPECT_EQ(as<OleDate>(invoke(probe::Echo, {OleVariant(OleDate{45000.5})})).days, 45000.5);
    EXPECT_EQ(as<double>(invoke(probe::Echo, {OleVariant(0.125)})), 0.125);
    EXPECT_TRUE(invoke(probe::Echo, {OleVariant()}).isEmpty());
    // A 16-bit integer is an integer to the caller.
    EXPECT_EQ(as<std::int32_t>(invoke(probe::Small)), -12);
}

// By id a member is called as a late-bound caller wanting its value calls
// it: a method or a property read, whichever it is.
TEST_F(ControlHostTest, ByIdMethodsAndPropertiesAreRead) {
    EXPECT_EQ(as<std::string>(invoke(probe::Name)), "kök");
    EXPECT_EQ(as<std::string>(invoke(probe::Turkish)), probe::TurkishText);
}

TEST_F(ControlHostTest, ArgumentsArriveInTheirOrder) {
    EXPECT_EQ(as<std::int32_t>(
                  invoke(probe::Difference, {OleVariant(std::int32_t{10}), OleVariant(std::int32_t{3})})),
              7);
}

TEST_F(ControlHostTest, UnknownClassIsNotRegistered) {
    // Not registered on this computer, and not a class identifier at all.
    for (const char* clsid : {"{0B6E3A55-5D0E-4C3F-9C55-2F1D4B9A7E21}", "kayıtsız", ""}) {
        SCOPED_TRACE(clsid);
        EXPECT_EQ(failureOf([&] { host.create(clsid); }), std::string("Sınıf kayıtlı değil: ") + clsid);
    }
    // A control is created by its class identifier only, not by a ProgID.
    EXPECT_EQ(failureOf([&] { host.create(probe::ProgId); }),
              std::string("Sınıf kayıtlı değil: ") + probe::ProgId);
    EXPECT_EQ(failureOf([&] { host.createAutomation("Yoklama.NoSuchThing"); }),
              "Sınıf kayıtlı değil: Yoklama.NoSuchThing");
    // Compared without case, blanks around ignored, as the wrappers' texts may be written.
    EXPECT_NE(host.create(" {a047bf9d-1868-4a4e-897a-c433b9e8aaf0} "), nullptr);
}

// A class registered by hand for one test, in the system's view of the classes
// the program reads (or the view of the other bitness), removed afterwards.
class Registration {
public:
    Registration(const wchar_t* clsid, const std::wstring& server, REGSAM view = 0)
        : m_key(std::wstring(L"CLSID\\") + clsid), m_view(view) {
        HKEY h = nullptr;
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, (m_key + L"\\InprocServer32").c_str(), 0, nullptr, 0,
                            KEY_WRITE | m_view, nullptr, &h, nullptr) != ERROR_SUCCESS) {
            ADD_FAILURE() << "cannot register";
            return;
        }
        RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(server.c_str()),
                       static_cast<DWORD>((server.size() + 1) * sizeof(wchar_t)));
        const std::wstring model = L"Apartment";
        RegSetValueExW(h, L"ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(model.c_str()),
                       static_cast<DWORD>((model.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(h);
    }
    ~Registration() {
        RegDeleteKeyExW(HKEY_CLASSES_ROOT, (m_key + L"\\InprocServer32").c_str(), m_view, 0);
        RegDeleteKeyExW(HKEY_CLASSES_ROOT, m_key.c_str(), m_view, 0);
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    std::wstring m_key;
    REGSAM m_view;
};

std::string utf8(const std::wstring& text) {
    std::string out(static_cast<std::size_t>(
                        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr) - 1),
                    '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), static_cast<int>(out.size()) + 1, nullptr,
                        nullptr);
    return out;
}

// A control whose registration names a file that is gone (the SDK moved or
// removed) or that is no library for this program: the operator is told the
// file and what is wrong with it, not only the system's code of the failure
// (Wine's is "access denied").
TEST(ControlRegistrationTest, TheRegisteredFileIsNamedWhenItCannotServe) {
    const wchar_t* clsid = L"{6C1D2E7A-3B4F-4A5E-9D8C-7B6A5F4E3D2C}";
    const char* clsidText = "{6C1D2E7A-3B4F-4A5E-9D8C-7B6A5F4E3D2C}";
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring gone = std::wstring(temp) + L"yoklama-kaldırılmış-denetim.dll";
    DeleteFileW(gone.c_str());
    ControlHost host;
    {
        Registration r(clsid, gone);
        const std::string failure = failureOf([&] { host.create(clsidText); });
        EXPECT_NE(failure.find(clsidText), std::string::npos) << failure;
        EXPECT_NE(failure.find(utf8(gone) + " bulunamadı"), std::string::npos) << failure;
    }
    const std::wstring notALibrary = std::wstring(temp) + L"yoklama-bozuk-denetim.dll";
    HANDLE f = CreateFileW(notALibrary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(f, "bozuk", 5, &written, nullptr);
    CloseHandle(f);
    {
        Registration r(clsid, notALibrary);
        const std::string failure = failureOf([&] { host.create(clsidText); });
        EXPECT_NE(failure.find(utf8(notALibrary) + " yüklenemedi: Windows kütüphanesi değil"),
                  std::string::npos)
            << failure;
    }
    DeleteFileW(notALibrary.c_str());
}

// A control registered only for programs of the other bitness (a 32-bit
// control registered by the 32-bit regsvr32, met by a 64-bit program) is not
// registered for this one: that is said, with the bitness of each.
TEST(ControlRegistrationTest, ARegistrationForTheOtherBitnessIsNamedSo) {
    const wchar_t* clsid = L"{7E2F3A4B-5C6D-4E7F-8A9B-0C1D2E3F4A5B}";
    const char* clsidText = "{7E2F3A4B-5C6D-4E7F-8A9B-0C1D2E3F4A5B}";
    const bool sixtyFour = sizeof(void*) == 8;
    Registration r(clsid, L"C:\\SDK\\denetim.ocx", sixtyFour ? KEY_WOW64_32KEY : KEY_WOW64_64KEY);
    ControlHost host;
    const std::string failure = failureOf([&] { host.create(clsidText); });
    EXPECT_EQ(failure.rfind(std::string("Sınıf kayıtlı değil: ") + clsidText, 0), 0u) << failure;
    EXPECT_NE(failure.find(sixtyFour ? "yalnız 32 bit (x86) programlar için kayıtlı"
                                     : "yalnız 64 bit (x64) programlar için kayıtlı"),
              std::string::npos)
        << failure;
    EXPECT_NE(failure.find("C:\\SDK\\denetim.ocx"), std::string::npos) << failure;
    EXPECT_NE(failure.find(sixtyFour ? "bu program 64 bit (x64)" : "bu program 32 bit (x86)"),
              std::string::npos)
        << failure;
}

TEST_F(ControlHostTest, CallsThatDoNotFitAreDispatchErrors) {
    EXPECT_EQ(
        failureOf([&] { invoke(probe::Difference, {OleVariant(std::int32_t{1})}); }),
        "Dağıtım kimliği 3: bağımsız değişken sayısı yanlış (1 verildi), DISP_E_BADPARAMCOUNT 0x8002000E");
    EXPECT_NE(failureOf([&] {
                  invoke(probe::Difference, {OleVariant(std::int32_t{1}), OleVariant(std::string("iki"))});
              }).find("Dağıtım kimliği 3: 2. bağımsız değişken uygun değil"),
              std::string::npos);
    EXPECT_NE(failureOf([&] { invoke(99); }).find("Dağıtım kimliği 99"), std::string::npos);
}

TEST_F(ControlHostTest, TheObjectsExceptionIsTheErrorText) {
    EXPECT_EQ(failureOf([&] { invoke(probe::Fail); }), probe::FailureText);
}

// Leaves an error object on the thread, as an earlier call of anything could.
void plantErrorObject(const wchar_t* text) {
    ICreateErrorInfo* create = nullptr;
    ASSERT_TRUE(SUCCEEDED(CreateErrorInfo(&create)));
    std::wstring description = text;
    create->SetDescription(description.data());
    IErrorInfo* info = nullptr;
    ASSERT_TRUE(SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))));
    SetErrorInfo(0, info);
    info->Release();
    create->Release();
}

// A control's text of its last failure is the thread's error object after the
// call, from an object that says it sets one, and only for the call just made.
TEST_F(ControlHostTest, TheLastFailureTextIsTheErrorObjectOfTheCall) {
    EXPECT_EQ(control->lastFailureText(), "");
    EXPECT_FALSE(as<VariantBool>(invoke(probe::Refuse, {OleVariant(std::string("terminal meşgul"))})));
    EXPECT_EQ(control->lastFailureText(), "terminal meşgul");
    EXPECT_EQ(control->lastFailureText(), "terminal meşgul") << "reading it keeps it";
    invoke(probe::Difference, {OleVariant(std::int32_t{1}), OleVariant(std::int32_t{2})});
    EXPECT_EQ(control->lastFailureText(), "") << "a call that leaves none clears it";

    plantErrorObject(L"eski hata");
    invoke(probe::Turkish);
    EXPECT_EQ(control->lastFailureText(), "") << "what was on the thread before is not the call's";

    // An object that does not say it sets one is never asked, whatever the
    // thread holds afterwards.
    const OleVariant child = invoke(probe::Child, {OleVariant(std::string("sessiz"))});
    const auto* object = child.get<std::shared_ptr<AutomationObject>>();
    ASSERT_NE(object, nullptr);
    auto* silent = dynamic_cast<DispatchObject*>(object->get());
    ASSERT_NE(silent, nullptr);
    std::vector<OleVariant> why{OleVariant(std::string("çocuk reddetti"))};
    EXPECT_FALSE(as<VariantBool>(silent->invoke(probe::Refuse, why)));
    EXPECT_EQ(silent->lastFailureText(), "");
}

TEST_F(ControlHostTest, ReferencesAreWrittenBack) {
    std::int32_t x = 20;
    OleVariant text(std::string("kayıt"));
    EXPECT_TRUE(as<VariantBool>(invoke(probe::Modify, {OleVariant(&x), OleVariant(&text)})));
    EXPECT_EQ(x, 41);
    EXPECT_EQ(as<std::string>(text), "kayıt değişti");

    OleVariant number;
    invoke(probe::Modify, {OleVariant(&x), OleVariant(&number)});
    EXPECT_EQ(x, 83);
    EXPECT_EQ(as<std::int32_t>(number), 83);
}

TEST_F(ControlHostTest, ArraysKeepTheirLowerBoundBothWays) {
    for (const std::int32_t lower : {0, 1}) {
        SCOPED_TRACE(lower);
        OleVariant out;
        EXPECT_TRUE(as<VariantBool>(
            invoke(probe::FillArray, {OleVariant(lower), OleVariant(std::int32_t{3}), OleVariant(&out)})));
        const auto* a = out.get<VariantArray>();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->lowerBound, lower);
        ASSERT_EQ(a->items.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(as<std::int32_t>(a->items[static_cast<std::size_t>(i)]), 100 + lower + i);

        VariantArray sent{
            lower, {OleVariant(std::int32_t{5}), OleVariant(std::int32_t{6}), OleVariant(std::int32_t{7})}};
        EXPECT_EQ(as<std::string>(invoke(probe::ArrayInfo, {OleVariant(sent)})),
                  std::to_string(lower) + " " + std::to_string(lower + 2) + " 18");
    }
}

TEST_F(ControlHostTest, TurkishTextCrossesWhole) {
    EXPECT_EQ(as<std::string>(invoke(probe::Turkish)), probe::TurkishText);
    // The server sees UTF-16 units, not UTF-8 bytes.
    EXPECT_EQ(as<std::int32_t>(invoke(probe::Length, {OleVariant(std::string(probe::TurkishText))})),
              static_cast<std::int32_t>(std::wcslen(probe::TurkishTextWide)));
    EXPECT_EQ(as<std::string>(invoke(probe::Echo, {OleVariant(std::string(probe::TurkishText))})),
              probe::TurkishText);
}

// The makers' controls, called by id, are called in the user's default
// locale; no name is looked up.
TEST_F(ControlHostTest, ByIdTheCallIsInTheUsersLocale) {
    invoke(probe::Name);
    EXPECT_EQ(as<std::string>(invoke(probe::Locales)), "names - call " + std::to_string(LOCALE_USER_DEFAULT));
}

TEST_F(ControlHostTest, ReturnedObjectsAreUsedFurther) {
    const OleVariant child = invoke(probe::Child, {OleVariant(std::string("çocuk"))});
    const auto* object = child.get<std::shared_ptr<AutomationObject>>();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(as<std::string>((*object)->call("Name", InvokeKind::PropertyGet, {})), "çocuk");
    // And handed back to a call as an object.
    EXPECT_EQ(as<std::int32_t>(invoke(probe::TypeOf, {child})), VT_DISPATCH);
}

TEST_F(ControlHostTest, EachThreadEntersItsOwnApartment) {
    std::string name;
    std::thread worker([&] {
        try {
            ControlHost own;
            auto automation = own.createAutomation(probe::ProgId);
            name = as<std::string>(automation->call("Name", InvokeKind::PropertyGet, {}));
        } catch (const std::exception& e) {
            name = e.what();
        }
    });
    worker.join();
    EXPECT_EQ(name, "kök");
}

class AutomationTest : public ::testing::Test {
protected:
    OleVariant call(std::string_view member, InvokeKind kind, std::vector<OleVariant> args = {}) {
        return object->call(member, kind, args);
    }

    ControlHost host;
    std::unique_ptr<AutomationObject> object = host.createAutomation(probe::ProgId);
};

TEST_F(AutomationTest, MembersAreFoundByNameWithoutCase) {
    EXPECT_EQ(as<std::int32_t>(call("difference", InvokeKind::Method,
                                    {OleVariant(std::int32_t{10}), OleVariant(std::int32_t{4})})),
              6);
    EXPECT_EQ(as<std::int32_t>(call("DIFFERENCE", InvokeKind::Method,
                                    {OleVariant(std::int32_t{1}), OleVariant(std::int32_t{4})})),
              -3);
    EXPECT_EQ(failureOf([&] { call("NoSuchMember", InvokeKind::Method); }), "Bilinmeyen ad: NoSuchMember");
}

TEST_F(AutomationTest, TheInvokeKindIsHowTheMemberIsCalled) {
    EXPECT_EQ(as<std::string>(call("Name", InvokeKind::PropertyGet)), "kök");
    EXPECT_EQ(as<std::string>(call("Name", InvokeKind::MethodOrPropertyGet)), "kök");
    EXPECT_EQ(as<std::string>(call("Turkish", InvokeKind::MethodOrPropertyGet)), probe::TurkishText);
    // A property is no method, a method no property.
    EXPECT_NE(failureOf([&] { call("Name", InvokeKind::Method); }).find("Name:"), std::string::npos);
    EXPECT_NE(failureOf([&] { call("Turkish", InvokeKind::PropertyGet); }).find("Turkish:"),
              std::string::npos);
}

TEST_F(AutomationTest, ObjectsGivenByMembersAreUsedFurther) {
    const OleVariant child = call("Child", InvokeKind::Method, {OleVariant(std::string("sayfa"))});
    const auto* sheet = child.get<std::shared_ptr<AutomationObject>>();
    ASSERT_NE(sheet, nullptr);
    OleVariant name[] = {OleVariant(std::string("hücre"))};
    const OleVariant grandchild = (*sheet)->call("child", InvokeKind::Method, name);
    const auto* cell = grandchild.get<std::shared_ptr<AutomationObject>>();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(as<std::string>((*cell)->call("name", InvokeKind::PropertyGet, {})), "hücre");
    EXPECT_EQ(as<std::string>((*sheet)->call("Name", InvokeKind::PropertyGet, {})), "sayfa");
}

// A member called by name is looked up and called in US English (1033), as
// script hosts call the spreadsheet application, also on an object another
// member handed out; never in the user's locale.
TEST_F(AutomationTest, ByNameTheLookUpAndTheCallAreInUsEnglish) {
    call("Name", InvokeKind::PropertyGet);
    EXPECT_EQ(as<std::string>(call("Locales", InvokeKind::Method)), "names 1033 call 1033");
    const OleVariant child = call("Child", InvokeKind::Method, {OleVariant(std::string("sayfa"))});
    const auto* sheet = child.get<std::shared_ptr<AutomationObject>>();
    ASSERT_NE(sheet, nullptr);
    (*sheet)->call("Turkish", InvokeKind::MethodOrPropertyGet, {});
    EXPECT_EQ(as<std::string>((*sheet)->call("locales", InvokeKind::Method, {})), "names 1033 call 1033");
}

TEST_F(AutomationTest, TheObjectsExceptionIsTheErrorText) {
    EXPECT_EQ(failureOf([&] { call("Fail", InvokeKind::Method); }), probe::FailureText);
}

} // namespace
} // namespace yoklama::platform

namespace yoklama::platform {
namespace {

namespace probe = test::probe;

// The embeddable probes' journal, read from the server the host loaded.
class ContainerJournal {
public:
    ContainerJournal() {
        wchar_t exe[MAX_PATH];
        const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
        std::wstring path(exe, n);
        path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"comprobe.dll";
        m_module = LoadLibraryW(path.c_str());
        if (m_module == nullptr) {
            ADD_FAILURE() << "comprobe.dll not loaded";
            return;
        }
        m_calls = reinterpret_cast<probe::ContainerCallsFunction>(
            reinterpret_cast<void*>(GetProcAddress(m_module, "ProbeContainerCalls")));
        m_clear = reinterpret_cast<probe::ClearContainerCallsFunction>(
            reinterpret_cast<void*>(GetProcAddress(m_module, "ProbeClearContainerCalls")));
        if (m_calls == nullptr || m_clear == nullptr)
            ADD_FAILURE() << "comprobe.dll has no journal";
        else
            m_clear();
    }
    ~ContainerJournal() {
        if (m_module != nullptr)
            FreeLibrary(m_module);
    }
    ContainerJournal(const ContainerJournal&) = delete;
    ContainerJournal& operator=(const ContainerJournal&) = delete;

    std::string calls() const {
        if (m_calls == nullptr)
            return {};
        const std::wstring text = m_calls();
        std::string out(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text.c_str(),
                                                                     static_cast<int>(text.size()), nullptr,
                                                                     0, nullptr, nullptr)),
                        '\0');
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(),
                            static_cast<int>(out.size()), nullptr, nullptr);
        return out;
    }

private:
    HMODULE m_module = nullptr;
    probe::ContainerCallsFunction m_calls = nullptr;
    probe::ClearContainerCallsFunction m_clear = nullptr;
};

// What a site gives a control that asks: it runs for a user, in the user's
// locale, with no grab handles or hatching; anything else is not there.
std::string siteGiven() {
    return "SetClientSite UserMode=-1 LocaleID=" + std::to_string(GetUserDefaultLCID()) +
           " UIDead=0 ShowGrabHandles=0 ShowHatching=0 BackColor=80020003";
}

struct ContainerCase {
    const char* name;
    const char* clsid;
    std::string created; // the journal once the host handed the control out
};

// A control is made ready before its first call as a container does: its misc
// status read, its site given first when it asks so (else after), its
// properties initialised through the persistence it has; never shown. At its
// end it is closed without saving and its site taken back, before its last
// reference goes.
TEST(ControlContainerTest, AControlIsSitedAndInitialisedAsItAsks) {
    const ContainerCase cases[] = {
        {"site first", probe::SiteFirstClassId,
         "GetMiscStatus(1); " + siteGiven() + "; IPersistStreamInit::InitNew"},
        {"site after", probe::SiteAfterClassId,
         "GetMiscStatus(1); IPersistPropertyBag::InitNew; " + siteGiven()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControlHost host;
        ContainerJournal journal;
        {
            auto control = host.create(c.clsid);
            EXPECT_EQ(journal.calls(), c.created);
            std::vector<OleVariant> none;
            EXPECT_EQ(as<std::string>(control->invoke(probe::Name, none)), "gömülü");
            EXPECT_EQ(journal.calls(), c.created) << "called only once initialised";
        }
        EXPECT_EQ(journal.calls(), c.created + "; Close(1); SetClientSite(null); released");
    }
}

// The licensed probe's licence, held by this computer while it lives.
class HeldLicence {
public:
    HeldLicence() {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, probe::LicenceKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            nullptr) != ERROR_SUCCESS) {
            ADD_FAILURE() << "cannot hold the licence";
            return;
        }
        const DWORD one = 1;
        RegSetValueExW(key, probe::LicenceValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                       sizeof one);
        RegCloseKey(key);
    }
    ~HeldLicence() { drop(); }
    HeldLicence(const HeldLicence&) = delete;
    HeldLicence& operator=(const HeldLicence&) = delete;
    static void drop() { RegDeleteKeyValueW(HKEY_CURRENT_USER, probe::LicenceKey, probe::LicenceValue); }
};

// A licensed control that refuses plain creation is created with a key its
// class factory gives where this computer holds the licence; where it does
// not, the operator is told that it is licensed and lacks its licence here.
TEST(ControlLicenceTest, ALicensedControlIsCreatedOnlyWithTheComputersLicence) {
    ControlHost host;
    HeldLicence::drop();
    EXPECT_EQ(failureOf([&] { host.create(probe::LicensedClassId); }),
              std::string("Denetim lisanslı ve bu bilgisayarda lisansı yok: ") + probe::LicensedClassId +
                  " (CLASS_E_NOTLICENSED 0x80040112)");
    HeldLicence licence;
    auto control = host.create(probe::LicensedClassId);
    std::vector<OleVariant> none;
    EXPECT_EQ(as<std::string>(control->invoke(probe::Name, none)), "lisanslı");
}

} // namespace
} // namespace yoklama::platform
