#include "drivers/m1/TSBXPC.h"
#include "drivers/m2/TSB100DSPC.h"
#include "drivers/nideka/TFK524PXN.h"
#include "drivers/quorvex/TFP_CLOCK.h"
#include "platform/Dispatch.h"
#include "platform/Errors.h"
#include "qtpath/QtPath.h"
#include "support/Termsim.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

namespace yoklama {
namespace {

using platform::OleVariant;
using platform::VariantArray;
using test::terminal;
using test::Termsim;

const std::string M1 = "{2894E36D-6941-48E0-ABF9-0D38241884FB}";
const std::string M2 = "{15DB6EAF-4D11-4ECF-A342-2A446B85A58B}";
const std::string Quorvex = "{87733ee1-d095-442b-a200-6de90c5c8318}"; // identifiers compare without case
const std::string Nideka = "{5AB97943-73D7-4385-BF44-5E4FFCFEBE8C}";

// Calls one operation by dispatch id with the given arguments.
struct Control {
    std::unique_ptr<platform::DispatchObject> obj;
    // Arguments are deduced by value, so the type written at the call decides what the control
    // receives: &count becomes a reference it can fill, a plain 0 stays an int and never a null
    // pointer. The number of arguments is part of the call too, since invoke rejects a wrong
    // count.
    template <class... A> bool operator()(int dispId, A... a) {
        std::array<OleVariant, sizeof...(A)> args{OleVariant(a)...};
        return platform::toBool(obj->invoke(dispId, args));
    }
    // The result is dropped, so closing is no check in itself; tests look at the simulator's state
    // or at a later call instead.
    void close(int dispId) {
        std::array<OleVariant, 0> none{};
        obj->invoke(dispId, none);
    }
};

class StandinsTest : public ::testing::Test {
protected:
    // A new fixture, and so a new host, is built for each test. Controls are locals of the test
    // body and are destroyed before it.
    platform::ControlHost host;
    Control make(std::string_view clsid) { return Control{host.create(clsid)}; }
};

TEST_F(StandinsTest, M1ControlAnswersItsOperationTable) {
    QJsonObject t = terminal("SBXPC", 3, 4);
    t["password"] = 77;
    t["templates"] = QJsonArray{QJsonObject{{"person", 5}, {"finger", 1}, {"size", 6917}, {"seed", 3}}};
    Termsim sim({t});
    ASSERT_TRUE(sim.started());
    Control c = make(M1);
    std::string ip("127.0.0.1");
    EXPECT_FALSE(c(51, 3, &ip, sim.at(0).port, 78)) << "wrong password";
    ASSERT_TRUE(c(51, 3, &ip, sim.at(0).port, 77));
    EXPECT_TRUE(c(25, 3));
    EXPECT_TRUE(c(22, 3, 0));
    EXPECT_FALSE(sim.state(0)["enabled"].toBool());
    std::int32_t count = -1;
    EXPECT_TRUE(c(19, 3, 6, &count));
    EXPECT_EQ(count, 4);
    EXPECT_FALSE(c(19, 9, 6, &count)) << "wrong device number";

    // New records: delivered once the last one has been fetched.
    EXPECT_TRUE(c(13, 3));
    std::int32_t v[10] = {};
    int fetched = 0;
    while (c(14, 3, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9])) {
        ++fetched;
        EXPECT_EQ(v[0], 3);
        EXPECT_EQ(v[4], 2026);
        EXPECT_EQ(v[5], 12);
    }
    EXPECT_EQ(fetched, 4);
    EXPECT_EQ(sim.state(0)["readMark"].toInt(), 4);
    EXPECT_TRUE(c(13, 3));
    EXPECT_FALSE(c(14, 3, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]))
        << "nothing new";

    // All records: every stored record, the mark stays where it is.
    EXPECT_TRUE(c(17, 3));
    fetched = 0;
    while (c(18, 3, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]))
        ++fetched;
    EXPECT_EQ(fetched, 4);
    EXPECT_EQ(sim.state(0)["readMark"].toInt(), 4);

    EXPECT_TRUE(c(47, 3, 3));
    std::int32_t a = -1, b = -1;
    OleVariant data;
    EXPECT_TRUE(c(6, 3, 5, 3, 1, &a, &data, &b));
    ASSERT_TRUE(data.holds<VariantArray>());
    EXPECT_EQ(data.get<VariantArray>()->items.size(), 6917u);
    VariantArray up;
    for (int i = 0; i < 354; ++i)
        up.items.emplace_back(i);
    OleVariant upload(up);
    EXPECT_TRUE(c(8, 3, 1, 3, 0, 0, &upload, 1234));
    EXPECT_TRUE(c(36, 3));
    EXPECT_TRUE(c(22, 3, 1));
    c.close(55);

    const QJsonObject s = sim.state(0);
    EXPECT_EQ(s["recordCount"].toInt(), 0);
    EXPECT_EQ(s["readMark"].toInt(), 0);
    EXPECT_TRUE(s["enabled"].toBool());
    EXPECT_EQ(s["clockSetCount"].toInt(), 1);
    EXPECT_EQ(s["doorCommands"].toArray(), QJsonArray{3});
    EXPECT_EQ(s["templates"].toArray().size(), 2);
}

// SB100DSPC and FP_CLOCK answer the same operation table.
struct NineValueCase {
    // Also becomes the test name suffix, so it may hold only letters, digits and underscores.
    const char* name;
    const char* family;
    std::string clsid;
};
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const NineValueCase& c, std::ostream* os) {
    *os << c.name;
}

// StandinsTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class NineValueControlTest : public StandinsTest, public ::testing::WithParamInterface<NineValueCase> {};

TEST_P(NineValueControlTest, AnswersItsOperationTable) {
    QJsonObject t = terminal(GetParam().family, 2, 3);
    t["password"] = 5;
    t["admins"] = QJsonArray{1, 2};
    t["templates"] = QJsonArray{QJsonObject{{"person", 1}, {"finger", 0}, {"size", 354}, {"seed", 9}}};
    Termsim sim({t, terminal(std::string(GetParam().family) == "SBXPC" ? "FP_CLOCK" : "SBXPC", 2, 1)});
    ASSERT_TRUE(sim.started());
    Control c = make(GetParam().clsid);
    std::string ip("127.0.0.1");
    std::int32_t count = -1;
    std::int32_t v[9] = {};
    std::int32_t a = -1, b = -1;
    OleVariant data;
    VariantArray up;
    for (int i = 0; i < 354; ++i)
        up.items.emplace_back(1000 + i);
    OleVariant upload(up);
    auto fetchAll = [&](int dispId) {
        int n = 0;
        while (c(dispId, 2, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8])) {
            EXPECT_EQ(v[0], 2);
            EXPECT_EQ(v[4], 2026);
            ++n;
        }
        return n;
    };

    EXPECT_FALSE(c(43, &ip, sim.at(1).port, 5)) << "a terminal of another family refuses";
    EXPECT_FALSE(c(43, &ip, sim.at(0).port, 6)) << "wrong password";
    ASSERT_TRUE(c(43, &ip, sim.at(0).port, 5));
    EXPECT_FALSE(c(44, 3)) << "wrong device number";
    EXPECT_TRUE(c(44, 2));
    EXPECT_TRUE(c(18, 2, 0));
    EXPECT_FALSE(sim.state(0)["enabled"].toBool());
    EXPECT_TRUE(c(15, 2, 6, &count));
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(c(13, 2));
    EXPECT_EQ(fetchAll(14), 3);
    EXPECT_EQ(sim.state(0)["readMark"].toInt(), 0) << "reading all records leaves the mark alone";
    EXPECT_TRUE(c(9, 2));
    EXPECT_EQ(fetchAll(10), 3);
    EXPECT_EQ(sim.state(0)["readMark"].toInt(), 3);
    EXPECT_TRUE(c(40, 2, 1));
    EXPECT_TRUE(c(40, 2, 4));
    if (GetParam().clsid == M2) {
        // The clock, administrators and templates are FP_CLOCK's: SB100DSPC
        // declares none of them.
        for (int id : {20, 55})
            EXPECT_THROW(c(id, 2), DispatchError) << id;
        EXPECT_THROW(c(4, 2, 1, 2, 0, &a, &data, &b), DispatchError);
    } else {
        EXPECT_TRUE(c(20, 2));
        EXPECT_TRUE(c(55, 2));
        EXPECT_TRUE(c(4, 2, 1, 2, 0, &a, &data, &b));
        ASSERT_TRUE(data.holds<VariantArray>());
        EXPECT_EQ(data.get<VariantArray>()->items.size(), 354u);
        EXPECT_FALSE(c(4, 2, 7, 2, 0, &a, &data, &b)) << "no template for person 7";
        EXPECT_TRUE(c(5, 2, 1, 2, 0, 0, &upload, 1234));
        EXPECT_TRUE(c(4, 2, 1, 2, 0, &a, &data, &b));
        EXPECT_EQ(platform::toInt32(data.get<VariantArray>()->items[353]), 1353);
    }
    EXPECT_TRUE(c(33, 2));
    EXPECT_TRUE(c(18, 2, 1));
    c.close(45);

    const QJsonObject s = sim.state(0);
    EXPECT_EQ(s["recordCount"].toInt(), 0);
    EXPECT_EQ(s["readMark"].toInt(), 0);
    EXPECT_TRUE(s["enabled"].toBool());
    EXPECT_EQ(s["adminCount"].toInt(), GetParam().clsid == M2 ? 2 : 0);
    EXPECT_EQ(s["doorCommands"].toArray(), (QJsonArray{1, 4}));
    EXPECT_EQ(s["clockSetCount"].toInt(), GetParam().clsid == M2 ? 0 : 1);
    EXPECT_FALSE(c(44, 2)) << "nothing works after the connection is closed";
}

INSTANTIATE_TEST_SUITE_P(Controls, NineValueControlTest,
                         ::testing::Values(NineValueCase{"SB100DSPC", "SB100DSPC", M2},
                                           NineValueCase{"FP_CLOCK", "FP_CLOCK", Quorvex}),
                         [](const auto& p) { return std::string(p.param.name); });

// The M1 control sets the clock of an M2 terminal and of a FaceID one, and is
// refused everything else there, with the reason.
TEST_F(StandinsTest, M1ControlSetsTheClockOfM2AndFaceIdTerminalsOnly) {
    QJsonObject m2 = terminal("SB100DSPC", 2, 3);
    m2["clockOffset"] = 600;
    Termsim sim({m2, QJsonObject{{"family", "FaceID"}, {"device", 2}, {"clockOffset", 600}}});
    ASSERT_TRUE(sim.started());
    std::string ip("127.0.0.1");
    const char* const families[] = {"SB100DSPC", "FaceID"};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(families[i]);
        Control c = make(M1);
        ASSERT_TRUE(c(51, 2, &ip, sim.at(i).port, 0));
        EXPECT_TRUE(c(25, 2));
        EXPECT_FALSE(c(17, 2)) << "no record read";
        EXPECT_EQ(c.obj->lastFailureText(), std::string("bu terminal ") + families[i] +
                                                " ailesinden; SBXPC denetimi yalnız saatini ayarlayabilir "
                                                "(readRecords yapılamaz)");
        c.close(55);
        const QJsonObject s = sim.state(i);
        EXPECT_EQ(s["family"].toString(), families[i]);
        EXPECT_EQ(s["clockSetCount"].toInt(), 1);
        EXPECT_EQ(s["clockOffset"].toInt(), 0);
        EXPECT_EQ(s["recordCount"].toInt(), i == 0 ? 3 : 0);
        EXPECT_EQ(s["readMark"].toInt(), 0);
    }
    Control m2Control = make(M2);
    EXPECT_FALSE(m2Control(43, &ip, sim.at(1).port, 0)) << "no SDK of its own talks to a FaceID terminal";
    EXPECT_EQ(m2Control.obj->lastFailureText(), "bu terminal FaceID ailesinden");
}

TEST_F(StandinsTest, NidekaControl) {
    Termsim sim({terminal("FK524PXN", 4, 2)});
    ASSERT_TRUE(sim.started());
    Control c = make(Nideka);
    // Closing before any connection exists must be harmless, and must not spoil the connection
    // that follows.
    c.close(41);
    // Here the address goes in by value, not by reference as with the other controls.
    ASSERT_TRUE(c(42, std::string("127.0.0.1"), sim.at(0).port, 0));
    EXPECT_TRUE(c(40, 4, 3, 38400));
    EXPECT_TRUE(c(16, 4));
    EXPECT_TRUE(c(12, 4, 0));
    std::int32_t count = 0;
    EXPECT_TRUE(c(13, 4, 6, &count));
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(c(9, 4));
    std::int32_t v[8] = {};
    int n = 0;
    // One fetch operation serves both kinds of read, and a record has eight values, with 2026 at
    // index 3 instead of 4.
    while (c(27, 4, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7])) {
        ++n;
        EXPECT_EQ(v[3], 2026);
    }
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(c(10, 4));
    n = 0;
    while (c(27, 4, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]))
        ++n;
    EXPECT_EQ(n, 2) << "all records again";
    EXPECT_FALSE(c(40, 5, 3, 38400)) << "wrong device number";
    EXPECT_TRUE(c(35, 4));
    c.close(41);
    EXPECT_EQ(sim.state(0)["recordCount"].toInt(), 0);
}

TEST_F(StandinsTest, FaultsGiveFailuresAndTermsimKeepsServing) {
    QJsonObject failing = terminal("SBXPC", 1, 5);
    failing["faults"] = QJsonObject{{"fail", QJsonArray{"clearRecords", "door"}}};
    QJsonObject dropping = terminal("SBXPC", 1, 100);
    dropping["faults"] = QJsonObject{{"dropAfter", 10}};
    QJsonObject slow = terminal("SBXPC", 1, 1);
    slow["faults"] = QJsonObject{{"delayMs", 1500}};
    QJsonObject refusing = terminal("SBXPC", 1, 1);
    refusing["faults"] = QJsonObject{{"refuse", true}};
    Termsim sim({failing, dropping, slow, refusing});
    ASSERT_TRUE(sim.started());
    std::string ip("127.0.0.1");

    Control a = make(M1);
    ASSERT_TRUE(a(51, 1, &ip, sim.at(0).port, 0));
    EXPECT_FALSE(a(36, 1));
    EXPECT_FALSE(a(47, 1, 3));
    EXPECT_TRUE(a(25, 1));
    // Only one client at a time.
    Control second = make(M1);
    EXPECT_FALSE(second(51, 1, &ip, sim.at(0).port, 0));
    EXPECT_NE(second.obj->lastFailureText().find("başka bir bağlantıya hizmet veriyor"), std::string::npos)
        << second.obj->lastFailureText();
    a.close(55);
    // termsim answers a state query only after the events before it, the first
    // client's end among them.
    EXPECT_EQ(sim.state(0)["recordCount"].toInt(), 5);
    EXPECT_TRUE(second(51, 1, &ip, sim.at(0).port, 0)) << "free again once the first has gone";
    second.close(55);

    Control d = make(M1);
    ASSERT_TRUE(d(51, 1, &ip, sim.at(1).port, 0));
    EXPECT_FALSE(d(13, 1)) << "a bulk answer cut short fails the read";
    EXPECT_EQ(d.obj->lastFailureText(), "terminal bağlantıyı kapattı");
    d.close(55);
    EXPECT_EQ(sim.state(1)["readMark"].toInt(), 0) << "an interrupted read delivers the records again";

    // A silent terminal and a refusing one each fail with their own reason.
    qputenv("YOKLAMA_TERMINAL_TIMEOUT_MS", "300");
    Control s = make(M1);
    EXPECT_FALSE(s(51, 1, &ip, sim.at(2).port, 0));
    EXPECT_EQ(s.obj->lastFailureText(), "terminal yanıt vermedi (300 ms)");
    qunsetenv("YOKLAMA_TERMINAL_TIMEOUT_MS");

    Control r = make(M1);
    EXPECT_FALSE(r(51, 1, &ip, sim.at(3).port, 0));
    EXPECT_EQ(r.obj->lastFailureText(), QStringLiteral("127.0.0.1:%1 bağlantı kurulamadı: %2")
                                            .arg(sim.at(3).port)
                                            .arg(QString::fromLocal8Bit(std::strerror(ECONNREFUSED)))
                                            .toStdString());

    EXPECT_TRUE(sim.running());
    EXPECT_EQ(sim.state(0)["recordCount"].toInt(), 5);
}

TEST_F(StandinsTest, AddressesBeyondLoopbackAreNeverContacted) {
    Control c = make(M1);
    // Refused by the client before any packet: the reason is neither a refusal
    // by the other end nor a timeout.
    for (const char* addr : {"192.168.1.224", "10.0.0.1", "8.8.8.8", "example.com", "::ffff:192.168.1.224"}) {
        std::string ip(addr);
        EXPECT_FALSE(c(51, 1, &ip, 5005, 0)) << addr;
        EXPECT_EQ(c.obj->lastFailureText().rfind(std::string(addr) + " bu makinenin dışında", 0), 0u)
            << c.obj->lastFailureText();
    }
}

TEST_F(StandinsTest, DispatchErrors) {
    // Creating a host with a missing registry file does not throw; the error appears when a class
    // is requested, so only that call is inside the try.
    platform::ControlHost empty("/nonexistent/controls.reg");
    try {
        empty.create(M1);
        FAIL();
    } catch (const DispatchError& e) {
        EXPECT_NE(std::string(e.what()).find("kayıtlı değil"), std::string::npos);
    }
    EXPECT_THROW(host.create("{00000000-0000-0000-0000-000000000000}"), DispatchError);
    // A registered library without an automation server does not serve a ProgID.
    QTemporaryDir dir;
    QFile reg(dir.filePath("controls.reg"));
    ASSERT_TRUE(reg.open(QIODevice::WriteOnly));
    reg.write(QStringLiteral("Excel.Application=%1/libyoklama_standin_controls.so\n")
                  .arg(QCoreApplication::applicationDirPath())
                  .toUtf8());
    // Closing flushes the line to disk before the host reads the file.
    reg.close();
    EXPECT_THROW(platform::ControlHost(toPath(reg.fileName())).createAutomation("Excel.Application"),
                 DispatchError);
    Control c = make(M1);
    // No terminal is connected here, so these three calls are rejected for their form alone, by an
    // exception and not by a false result.
    EXPECT_THROW(c(51, 1), DispatchError) << "wrong argument count";
    EXPECT_THROW(c(19, 1, 6, 0), DispatchError) << "a value where a reference belongs";
    EXPECT_THROW(c(999), DispatchError) << "unknown dispatch id";
}

// Every wrapper method reaches the stand-in with the kinds the control
// declares: the stand-in refuses anything else, as the system's type-library
// dispatch does. No terminal answers here; the calls only have to be taken.
TEST_F(StandinsTest, EveryWrapperMethodArrivesWithItsDeclaredKinds) {
    std::int32_t value = 0;
    std::int32_t ten[10] = {};
    std::int32_t nine[9] = {};
    std::int32_t eight[8] = {};
    OleVariant data;
    const auto taken = [](const char* what, auto call) {
        try {
            call();
        } catch (const DispatchError& e) {
            ADD_FAILURE() << what << ": " << e.what();
        }
    };
    TSBXPC m1(host.create(TSBXPC::ClassId));
    taken("SBXPC ConnectNetwork", [&] { m1.ConnectNetwork(1, "127.0.0.1", 1, 0); });
    taken("SBXPC SetTerminalEnabled", [&] { m1.SetTerminalEnabled(1, 0); });
    taken("SBXPC SyncTerminalClock", [&] { m1.SyncTerminalClock(1); });
    taken("SBXPC ReadStatusValue", [&] { m1.ReadStatusValue(1, 6, value); });
    taken("SBXPC StartNewRecordRead", [&] { m1.StartNewRecordRead(1); });
    taken("SBXPC FetchNewRecord", [&] { m1.FetchNewRecord(1, ten); });
    taken("SBXPC StartRecordRead", [&] { m1.StartRecordRead(1); });
    taken("SBXPC FetchRecord", [&] { m1.FetchRecord(1, ten); });
    taken("SBXPC ClearRecordStore", [&] { m1.ClearRecordStore(1); });
    taken("SBXPC DoorCommand", [&] { m1.DoorCommand(1, 3); });
    taken("SBXPC DownloadEnrolData", [&] { m1.DownloadEnrolData(1, 1, 1, 0, value, data, value); });
    data = OleVariant(VariantArray{0, {OleVariant(std::int32_t{1})}});
    taken("SBXPC UploadEnrolData", [&] { m1.UploadEnrolData(1, 1, 1, 0, 0, data, 0); });
    taken("SBXPC CloseConnection", [&] { m1.CloseConnection(); });

    for (const char* clsid : {TSB100DSPC::ClassId, TFP_CLOCK::ClassId}) {
        TFP_CLOCK c(host.create(clsid)); // the family's methods are the same on both
        const std::string at = std::string(clsid) + " ";
        taken((at + "ConnectNetwork").c_str(), [&] { c.ConnectNetwork("127.0.0.1", 1, 0); });
        taken((at + "SelectDevice").c_str(), [&] { c.SelectDevice(1); });
        taken((at + "SetTerminalEnabled").c_str(), [&] { c.SetTerminalEnabled(1, 1); });
        taken((at + "ReadStatusValue").c_str(), [&] { c.ReadStatusValue(1, 6, value); });
        taken((at + "StartNewRecordRead").c_str(), [&] { c.StartNewRecordRead(1); });
        taken((at + "FetchNewRecord").c_str(), [&] { c.FetchNewRecord(1, nine); });
        taken((at + "StartRecordRead").c_str(), [&] { c.StartRecordRead(1); });
        taken((at + "FetchRecord").c_str(), [&] { c.FetchRecord(1, nine); });
        taken((at + "ClearRecordStore").c_str(), [&] { c.ClearRecordStore(1); });
        taken((at + "DoorCommand").c_str(), [&] { c.DoorCommand(1, 1); });
        if (std::string(clsid) == TFP_CLOCK::ClassId) {
            taken("FP_CLOCK SyncTerminalClock", [&] { c.SyncTerminalClock(1); });
            taken("FP_CLOCK ClearAdministrators", [&] { c.ClearAdministrators(1); });
            taken("FP_CLOCK DownloadEnrolData", [&] { c.DownloadEnrolData(1, 1, 1, 0, value, data, value); });
            data = OleVariant(VariantArray{0, {OleVariant(std::int32_t{1})}});
            taken("FP_CLOCK UploadEnrolData", [&] { c.UploadEnrolData(1, 1, 1, 0, 0, data, 0); });
        }
        taken((at + "CloseConnection").c_str(), [&] { c.CloseConnection(); });
    }

    TFK524PXN n(host.create(TFK524PXN::ClassId));
    taken("FK524PXN ConnectNetwork", [&] { n.ConnectNetwork("127.0.0.1", 1, 0); });
    taken("FK524PXN SelectDevice", [&] { n.SelectDevice(1, 3, 38400); });
    taken("FK524PXN SyncTerminalClock", [&] { n.SyncTerminalClock(1); });
    taken("FK524PXN SetTerminalEnabled", [&] { n.SetTerminalEnabled(1, 0); });
    taken("FK524PXN ReadStatusValue", [&] { n.ReadStatusValue(1, 6, value); });
    taken("FK524PXN StartNewRecordRead", [&] { n.StartNewRecordRead(1); });
    taken("FK524PXN StartRecordRead", [&] { n.StartRecordRead(1); });
    taken("FK524PXN FetchRecord", [&] { n.FetchRecord(1, eight); });
    taken("FK524PXN ClearRecordStore", [&] { n.ClearRecordStore(1); });
    taken("FK524PXN CloseConnection", [&] { n.CloseConnection(); });
}

// What a host that sends another kind meets: the call is refused before it
// reaches the terminal, with the operation, its dispatch id and the argument.
TEST_F(StandinsTest, AnArgumentOfAnotherKindIsRefusedByName) {
    Termsim sim({terminal("SBXPC", 1, 2)});
    ASSERT_TRUE(sim.started());
    const auto refusal = [&](std::string_view clsid, platform::DispatchId member,
                             std::vector<OleVariant> args) {
        try {
            host.create(clsid)->invoke(member, args);
        } catch (const DispatchError& e) {
            return std::string(e.what());
        }
        return std::string("taken");
    };
    const std::int32_t port = sim.at(0).port;
    OleVariant address(std::string("127.0.0.1")); // a variant holding the text, by reference
    std::string text("127.0.0.1");
    std::int32_t count = 0;
    EXPECT_EQ(refusal(TSBXPC::ClassId, SBXPCMethods::ConnectNetwork, {1, &address, port, 0}),
              "ConnectNetwork (51): 2. bağımsız değişken uygun değil, DISP_E_TYPEMISMATCH 0x80020005");
    EXPECT_EQ(refusal(TSBXPC::ClassId, SBXPCMethods::ConnectNetwork, {1, std::string("127.0.0.1"), port, 0}),
              "ConnectNetwork (51): 2. bağımsız değişken uygun değil, DISP_E_TYPEMISMATCH 0x80020005")
        << "by value where the declaration says by reference";
    EXPECT_EQ(refusal(TFK524PXN::ClassId, FK524PXNMethods::ConnectNetwork, {&text, port, 0}),
              "ConnectNetwork (42): 1. bağımsız değişken uygun değil, DISP_E_TYPEMISMATCH 0x80020005")
        << "the Nideka address goes by value";
    EXPECT_EQ(refusal(TSBXPC::ClassId, SBXPCMethods::ReadStatusValue, {1, 6, OleVariant(&address)}),
              "ReadStatusValue (19): 3. bağımsız değişken uygun değil, DISP_E_TYPEMISMATCH 0x80020005");
    EXPECT_EQ(
        refusal(TSBXPC::ClassId, SBXPCMethods::ReadStatusValue, {1, 6}),
        "ReadStatusValue (19): bağımsız değişken sayısı yanlış (2 verildi), DISP_E_BADPARAMCOUNT 0x8002000E");
    EXPECT_EQ(refusal(TSBXPC::ClassId, 99, {}), "Dağıtım kimliği 99: bu biçimde çağrılamaz, DISP_E_MEMBERNOTFOUND 0x80020003");
    EXPECT_EQ(refusal(TSB100DSPC::ClassId, FP_CLOCKMethods::ClearAdministrators, {1}),
              "ClearAdministrators (55): bu biçimde çağrılamaz, DISP_E_MEMBERNOTFOUND 0x80020003")
        << "SB100DSPC declares no such method";
    EXPECT_EQ(refusal(TSBXPC::ClassId, SBXPCMethods::ReadStatusValue, {1, 6, &count}), "taken");
    EXPECT_EQ(refusal(TSBXPC::ClassId, SBXPCMethods::ConnectNetwork, {1, &text, port, 0}), "taken");
    EXPECT_EQ(sim.state(0)["enabled"].toBool(), true) << "nothing refused reached the terminal";
}

// One termsim serves a site's many terminals, each on its own port with its
// own answer delay; each one answers its own device number and records.
TEST_F(StandinsTest, TermsimServesTwoHundredTerminalsEachWithItsOwn) {
    QJsonArray terminals;
    for (int i = 0; i < 200; ++i) {
        QJsonObject t = terminal("SBXPC", 1 + i % 7, 1 + i % 5, i + 1);
        t["faults"] = QJsonObject{{"delayMs", i % 4}};
        terminals.append(t);
    }
    Termsim sim(terminals);
    ASSERT_TRUE(sim.started());
    ASSERT_EQ(sim.size(), 200u);
    Control c = make(M1);
    std::string ip("127.0.0.1");
    for (int i = 0; i < 200; ++i) {
        const std::int32_t device = 1 + i % 7;
        std::int32_t count = -1;
        ASSERT_TRUE(c(51, device, &ip, sim.at(static_cast<std::size_t>(i)).port, 0)) << i;
        EXPECT_TRUE(c(19, device, 6, &count)) << i;
        EXPECT_EQ(count, 1 + i % 5) << i;
        c.close(55);
    }
}

} // namespace
} // namespace yoklama
