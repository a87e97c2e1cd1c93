// The four stand-in controls as the Windows program meets them: an in-process
// COM server registered with regsvr32, each control created by its class
// identifier through the program's own control host and called by dispatch
// id, talking over Winsock to a termsim that runs natively on Linux.
#include "DispatchFailure.h"
#include "Termsim.h"
#include "platform/Dispatch.h"
#include "platform/Errors.h"

#include <array>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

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
    EXPECT_EQ(failureOf([&] { m1(999); }), "Dağıtım kimliği 999: bu biçimde çağrılamaz (0x80020003)");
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

} // namespace
} // namespace yoklama::platform
