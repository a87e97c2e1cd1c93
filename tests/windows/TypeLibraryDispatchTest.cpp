// The stand-in controls as the system's type-library dispatch serves them, the
// way it serves a maker's control: every by-reference argument must arrive as
// its declared type (stricter than Wine's own dispatch, as strict as Windows),
// every operation the program's wrappers call is accepted as they send it, and
// what the type information declares is the table the Linux stand-ins check
// their calls against.
#include "Declarations.h"
#include "DispatchFailure.h"
#include "Termsim.h"
#include "drivers/m1/TSBXPC.h"
#include "drivers/m2/TSB100DSPC.h"
#include "drivers/nideka/TFK524PXN.h"
#include "drivers/quorvex/TFP_CLOCK.h"
#include "platform/Dispatch.h"
#include "platform/Errors.h"
#include "platform/win/ComObject.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <oleauto.h>

#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace yoklama::platform {
namespace {

using namespace yoklama::test;

// The arguments of one refused call, with the storage their references point
// into.
struct Storage {
    std::string text = "127.0.0.1";
    OleVariant variant{std::string("127.0.0.1")};
    OleVariant integerVariant{std::int32_t{0}};
    std::int32_t integer = 0;
};

struct RefusedCall {
    const char* what;
    const char* clsid;
    const DispatchMethod& method;
    std::function<std::vector<OleVariant>(Storage&)> arguments;
    const char* text;
};

// Each by-reference parameter given what Wine's own dispatch lets through, or
// what it refuses without naming the argument: a variant reference for a
// BSTR*, a by-value BSTR for a BSTR*, a by-value integer or a variant
// reference for a long*, a value for a VARIANT*, a text reference for a long*.
const RefusedCall refusedCalls[] = {
    {"M1 address as a variant reference", TSBXPC::ClassId, TSBXPC::Methods::ConnectNetwork,
     [](Storage& s) {
         return std::vector<OleVariant>{1, &s.variant, 4370, 0};
     },
     "ConnectNetwork (51): 2. bağımsız değişken uygun değil, DISP_E_TYPEMISMATCH 0x80020005"},
    {"M1 address by value", TSBXPC::ClassId, TSBXPC::Methods::ConnectNetwork,
     [](Storage& s) {
         return std::vector<OleVariant>{1, s.text, 4370, 0};
     },
     "ConnectNetwork (51): 2. bağımsız değişken uygun değil, DISP_E_TYPEMISMATCH 0x80020005"},
    {"M2 address as a variant reference", TSB100DSPC::ClassId, TSB100DSPC::Methods::ConnectNetwork,
     [](Storage& s) {
         return std::vector<OleVariant>{&s.variant, 4370, 0};
     },
     "ConnectNetwork (43): 1. bağımsız değişken uygun değil, DISP_E_TYPEMISMATCH 0x80020005"},
    {"Quorvex address by value", TFP_CLOCK::ClassId, TFP_CLOCK::Methods::ConnectNetwork,
     [](Storage& s) {
         return std::vector<OleVariant>{s.text, 4370, 0};
     },
     "ConnectNetwork (43): 1. bağımsız değişken uygun değil, DISP_E_TYPEMISMATCH 0x80020005"},
    {"M1 status value by value", TSBXPC::ClassId, TSBXPC::Methods::ReadStatusValue,
     [](Storage&) {
         return std::vector<OleVariant>{1, 6, 0};
     },
     "ReadStatusValue (19): 3. bağımsız değişken uygun değil, DISP_E_TYPEMISMATCH 0x80020005"},
    {"Nideka status value as a variant reference", TFK524PXN::ClassId, TFK524PXN::Methods::ReadStatusValue,
     [](Storage& s) {
         return std::vector<OleVariant>{4, 6, &s.integerVariant};
     },
     "ReadStatusValue (13): 3. bağımsız değişken uygun değil, DISP_E_TYPEMISMATCH 0x80020005"},
    {"Nideka record value as a text reference", TFK524PXN::ClassId, TFK524PXN::Methods::FetchRecord,
     [](Storage& s) {
         std::vector<OleVariant> args{4, &s.text};
         for (int i = 0; i < 7; ++i)
             args.emplace_back(&s.integer);
         return args;
     },
     "FetchRecord (27): 2. bağımsız değişken uygun değil, DISP_E_TYPEMISMATCH 0x80020005"},
    {"Quorvex template by value", TFP_CLOCK::ClassId, TFP_CLOCK::Methods::DownloadEnrolData,
     [](Storage& s) { return std::vector<OleVariant>{1, 5, 1, 1, &s.integer, VariantArray{}, &s.integer}; },
     "DownloadEnrolData (4): 6. bağımsız değişken uygun değil, DISP_E_TYPEMISMATCH 0x80020005"},
};

void PrintTo(const RefusedCall& c, std::ostream* os) {
    *os << c.what;
}

class RefusedCallTest : public ::testing::TestWithParam<RefusedCall> {};

TEST_P(RefusedCallTest, IsRefusedNamingTheArgument) {
    const RefusedCall& c = GetParam();
    ControlHost host;
    auto control = host.create(c.clsid);
    Storage storage;
    std::vector<OleVariant> args = c.arguments(storage);
    EXPECT_EQ(failureOf([&] { control->invoke(c.method, args); }), c.text);
}

INSTANTIATE_TEST_SUITE_P(Declarations, RefusedCallTest, ::testing::ValuesIn(refusedCalls), [](const auto& p) {
    std::string name = p.param.what;
    std::replace_if(
        name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
    return name;
});

IDispatch* dispatchOf(DispatchObject& object) {
    auto* com = dynamic_cast<win::ComObject*>(&object);
    return com != nullptr ? com->dispatch() : nullptr;
}

// M1's ConnectNetwork as the host sends it, with the address (the second
// argument, rgvarg[2]) as given; the result and the refused place come back.
struct HandCall {
    HRESULT hr;
    UINT argError;
    VARIANT result;
};
HandCall connectByHand(IDispatch* m1, VARIANT address, int port, int password) {
    VARIANT args[4];
    for (auto& a : args)
        VariantInit(&a);
    args[3].vt = VT_I4;
    args[3].lVal = 1;
    args[2] = address;
    args[1].vt = VT_I4;
    args[1].lVal = port;
    args[0].vt = VT_I4;
    args[0].lVal = password;
    DISPPARAMS params{args, nullptr, 4, 0};
    HandCall call{E_UNEXPECTED, static_cast<UINT>(-1), {}};
    VariantInit(&call.result);
    EXCEPINFO info{};
    call.hr = m1->Invoke(51, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &call.result, &info,
                         &call.argError);
    return call;
}

// The address put by hand as the host once sent it, a variant by reference
// holding a BSTR, is refused as Windows refuses it, with its place (counted
// from the last argument); as a BSTR by reference it connects.
TEST(TypeLibraryDispatchTest, TheAddressMustBeABstrByReference) {
    ControlHost host;
    auto m1 = host.create(TSBXPC::ClassId);
    IDispatch* dispatch = dispatchOf(*m1);
    ASSERT_NE(dispatch, nullptr);
    BSTR text = SysAllocString(L"127.0.0.1");
    VARIANT held;
    VariantInit(&held);
    held.vt = VT_BSTR;
    held.bstrVal = text;

    VARIANT asVariant;
    VariantInit(&asVariant);
    asVariant.vt = VT_BYREF | VT_VARIANT;
    asVariant.pvarVal = &held;
    HandCall refused = connectByHand(dispatch, asVariant, termsimPort(SbxpcTerminal), 77);
    EXPECT_EQ(refused.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(refused.argError, 2u);

    refused = connectByHand(dispatch, held, termsimPort(SbxpcTerminal), 77);
    EXPECT_EQ(refused.hr, DISP_E_TYPEMISMATCH) << "a BSTR by value, which Wine would copy";
    EXPECT_EQ(refused.argError, 2u);

    VARIANT asBstr;
    VariantInit(&asBstr);
    asBstr.vt = VT_BYREF | VT_BSTR;
    asBstr.pbstrVal = &text;
    HandCall accepted = connectByHand(dispatch, asBstr, termsimPort(SbxpcTerminal), 77);
    EXPECT_EQ(accepted.hr, S_OK);
    EXPECT_EQ(accepted.result.vt, VT_BOOL);
    EXPECT_EQ(accepted.result.boolVal, VARIANT_TRUE) << m1->lastFailureText();
    SysFreeString(text);
    m1->invoke(TSBXPC::Methods::CloseConnection, {});
}

// A control serves the thread that made it alone, as an apartment-threaded
// object does: its pointer used from another thread, itself in an apartment,
// is refused; on its own thread the same call goes through.
TEST(TypeLibraryDispatchTest, AControlServesTheThreadThatMadeIt) {
    ControlHost host;
    auto m1 = host.create(TSBXPC::ClassId);
    IDispatch* dispatch = dispatchOf(*m1);
    ASSERT_NE(dispatch, nullptr);
    const auto closeConnection = [dispatch] {
        DISPPARAMS none{};
        VARIANT result;
        VariantInit(&result);
        const HRESULT hr =
            dispatch->Invoke(TSBXPC::Methods::CloseConnection.dispId, IID_NULL, LOCALE_USER_DEFAULT,
                             DISPATCH_METHOD, &none, &result, nullptr, nullptr);
        VariantClear(&result);
        return hr;
    };
    HRESULT elsewhere = S_OK;
    std::thread other([&] {
        const HRESULT apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        elsewhere = closeConnection();
        if (SUCCEEDED(apartment))
            CoUninitialize();
    });
    other.join();
    EXPECT_EQ(elsewhere, RPC_E_WRONG_THREAD);
    EXPECT_EQ(closeConnection(), S_OK);
}

// An IDispatch in front of another that leaves the refused argument's place
// unset, as Wine's own type-library dispatch does.
class Forgetful final : public IDispatch {
public:
    explicit Forgetful(IDispatch* inner) : m_inner(inner) { m_inner->AddRef(); }
    ~Forgetful() { m_inner->Release(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refs); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--m_refs); }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override { return m_inner->GetTypeInfoCount(n); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT i, LCID l, ITypeInfo** t) override {
        return m_inner->GetTypeInfo(i, l, t);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* n, UINT c, LCID l, DISPID* ids) override {
        return m_inner->GetIDsOfNames(iid, n, c, l, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID l, WORD f, DISPPARAMS* p, VARIANT* r,
                                     EXCEPINFO* e, UINT*) override {
        return m_inner->Invoke(id, iid, l, f, p, r, e, nullptr);
    }
    long references() const { return m_refs; }

private:
    IDispatch* m_inner;
    long m_refs = 1;
};

// Where the dispatch does not say which argument it refused, the host finds it
// in the control's type information.
TEST(TypeLibraryDispatchTest, WithoutTheRefusedPlaceTheTypeInformationNamesIt) {
    ControlHost host;
    auto m1 = host.create(TSBXPC::ClassId);
    Forgetful forgetful(dispatchOf(*m1));
    {
        win::ComObject object(&forgetful);
        OleVariant address(std::string("127.0.0.1"));
        std::vector<OleVariant> args{1, &address, termsimPort(SbxpcTerminal), 77};
        EXPECT_EQ(failureOf([&] { object.invoke(TSBXPC::Methods::ConnectNetwork, args); }),
                  "ConnectNetwork (51): 2. bağımsız değişken uygun değil, DISP_E_TYPEMISMATCH 0x80020005");
    }
    EXPECT_EQ(forgetful.references(), 1);
}

// Each member the type information of a stand-in declares, as the host reads
// it, is the member of the table made from the same IDL for the Linux
// stand-ins, in the same order.
TEST(TypeLibraryDispatchTest, TheTypeInformationIsTheLinuxTable) {
    ControlHost host;
    ASSERT_EQ(standins::controlDeclarations().size(), 4u);
    for (const auto& c : standins::controlDeclarations()) {
        SCOPED_TRACE(c.name);
        auto control = host.create(c.clsid);
        const auto members = control->declarations();
        ASSERT_TRUE(members.has_value());
        ASSERT_EQ(members->size(), c.members.size());
        for (std::size_t i = 0; i < c.members.size(); ++i) {
            const MemberDeclaration& got = (*members)[i];
            const MemberDeclaration& want = c.members[i];
            SCOPED_TRACE(want.name);
            EXPECT_EQ(got.dispId, want.dispId);
            EXPECT_EQ(got.name, want.name);
            EXPECT_EQ(got.kind, want.kind);
            EXPECT_EQ(got.result, want.result);
            EXPECT_EQ(got.params, want.params);
        }
    }
}

// A control in front of another that notes the dispatch id of every call.
class Noting final : public DispatchObject {
public:
    Noting(std::unique_ptr<DispatchObject> inner, std::set<int>& called)
        : m_inner(std::move(inner)), m_called(called) {}
    OleVariant invoke(DispatchId member, std::span<OleVariant> args) override {
        m_called.insert(member.id);
        return m_inner->invoke(member, args);
    }
    std::string lastFailureText() const override { return m_inner->lastFailureText(); }

private:
    std::unique_ptr<DispatchObject> m_inner;
    std::set<int>& m_called;
};

// How each wrapper connects, and to which terminal.
template <class W> struct Wrapper;
template <> struct Wrapper<TSBXPC> {
    static constexpr TermsimIndex Terminal = SbxpcOperationsTerminal;
    static bool connect(TSBXPC& w, int port, int device) {
        return w.ConnectNetwork(device, "127.0.0.1", port, 0);
    }
};
template <> struct Wrapper<TSB100DSPC> {
    static constexpr TermsimIndex Terminal = Sb100dspcOperationsTerminal;
    static bool connect(TSB100DSPC& w, int port, int device) {
        return w.ConnectNetwork("127.0.0.1", port, 0) && w.SelectDevice(device);
    }
};
template <> struct Wrapper<TFP_CLOCK> {
    static constexpr TermsimIndex Terminal = FpClockOperationsTerminal;
    static bool connect(TFP_CLOCK& w, int port, int device) {
        return w.ConnectNetwork("127.0.0.1", port, 0) && w.SelectDevice(device);
    }
};
template <> struct Wrapper<TFK524PXN> {
    static constexpr TermsimIndex Terminal = Fk524pxnOperationsTerminal;
    static bool connect(TFK524PXN& w, int port, int device) {
        return w.ConnectNetwork("127.0.0.1", port, 0) && w.SelectDevice(device, 3, 38400);
    }
};

template <class W> class WrapperOperationsTest : public ::testing::Test {};
using Wrappers = ::testing::Types<TSBXPC, TSB100DSPC, TFP_CLOCK, TFK524PXN>;
TYPED_TEST_SUITE(WrapperOperationsTest, Wrappers);

// Every operation the program's wrapper of a control calls, called through the
// wrapper as the drivers call it, is accepted by the system's type-library
// dispatch with the kinds the wrapper sends, and does on the terminal what it
// says.
TYPED_TEST(WrapperOperationsTest, EveryOperationIsAcceptedAsTheWrapperSendsIt) {
    using W = TypeParam;
    ControlHost host;
    std::set<int> called;
    W w(std::make_unique<Noting>(host.create(W::ClassId), called));
    const TermsimIndex terminal = Wrapper<W>::Terminal;
    const std::int32_t device = termsimTerminals()[terminal].device;
    ASSERT_TRUE(Wrapper<W>::connect(w, termsimPort(terminal), device)) << w.failureText();

    EXPECT_TRUE(w.SetTerminalEnabled(device, 0)) << w.failureText();
    std::int32_t count = -1;
    EXPECT_TRUE(w.ReadStatusValue(device, 6, count)) << w.failureText();
    EXPECT_EQ(count, 3);
    std::int32_t values[W::FetchedValues];
    int fetched = 0;
    EXPECT_TRUE(w.StartNewRecordRead(device)) << w.failureText();
    if constexpr (requires { w.FetchNewRecord(device, values); }) {
        while (w.FetchNewRecord(device, values))
            ++fetched;
    } else {
        while (w.FetchRecord(device, values))
            ++fetched;
    }
    EXPECT_EQ(fetched, 3);
    EXPECT_TRUE(w.StartRecordRead(device)) << w.failureText();
    fetched = 0;
    while (w.FetchRecord(device, values))
        ++fetched;
    EXPECT_EQ(fetched, 3);
    if constexpr (requires { w.SyncTerminalClock(device); }) {
        EXPECT_TRUE(w.SyncTerminalClock(device)) << w.failureText();
    }
    if constexpr (requires { w.DoorCommand(device, 1); }) {
        EXPECT_TRUE(w.DoorCommand(device, 1)) << w.failureText();
    }
    if constexpr (requires { w.ClearAdministrators(device); }) {
        EXPECT_TRUE(w.ClearAdministrators(device)) << w.failureText();
    }
    if constexpr (requires { &W::DownloadEnrolData; }) {
        std::int32_t privilege = -1, password = -1;
        OleVariant data;
        EXPECT_TRUE(w.DownloadEnrolData(device, 5, device, 1, privilege, data, password)) << w.failureText();
        const auto* items = data.get<VariantArray>();
        ASSERT_NE(items, nullptr);
        EXPECT_EQ(items->items.size(), 354u);
        EXPECT_TRUE(w.UploadEnrolData(device, 8, device, 1, 0, data, 0)) << w.failureText();
    }
    EXPECT_TRUE(w.ClearRecordStore(device)) << w.failureText();
    EXPECT_TRUE(w.SetTerminalEnabled(device, 1)) << w.failureText();
    w.CloseConnection();
    EXPECT_EQ(stateValue(termsimState(terminal), "recordCount"), 0);

    std::set<int> declared;
    for (const DispatchMethod* m : W::Methods::All)
        declared.insert(m->dispId);
    EXPECT_EQ(called, declared) << "every operation the wrapper declares was called";
}

} // namespace
} // namespace yoklama::platform
