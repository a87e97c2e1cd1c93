#include "drivers/ModelRegistry.h"
#include "drivers/m1/M1Driver.h"
#include "drivers/m2/M2Driver.h"
#include "drivers/nideka/NidekaDriver.h"
#include "drivers/quorvex/QuorvexDriver.h"
#include "support/FakeWindow.h"
#include "support/RecordingControl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace yoklama {
namespace {

using ::testing::ElementsAre;

class SequencesTest : public ::testing::Test {
protected:
    std::vector<std::string> events;
    test::RecordingFactory factory{events};
    test::FakeWindow host{factory, events};
    void SetUp() override { host.table = {TReader{1, "127.0.0.1", 4370, 2, 9, ""}}; }
};

TEST_F(SequencesTest, M1ClockDoesNotTouchTheEnabledState) {
    m1::SetClock(host, 0);
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(2,&127.0.0.1,4370,9)", "SyncTerminalClock(2)",
                                    "status(Ok.)", "CloseConnection()"));
}

TEST_F(SequencesTest, M1DoorWithFailedConnectionSendsNoCommand) {
    factory.script.results["ConnectNetwork"] = false;
    m1::OpenDoor(host, 0);
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(2,&127.0.0.1,4370,9)", "status(Fail.)",
                                    "CloseConnection()"));
    m1::OpenDoor(host, 0);
    factory.script.results.clear();
    events.clear();
    m1::OpenDoor(host, 0);
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(2,&127.0.0.1,4370,9)", "DoorCommand(2,3)",
                                    "status(Ok.)", "CloseConnection()"));
}

TEST_F(SequencesTest, OneThenFourDoorOfM2AndQuorvex) {
    m2::OpenDoor(host, 0);
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(&127.0.0.1,4370,9)", "SelectDevice(2)",
                                    "DoorCommand(2,1)", "sleep(1000)", "DoorCommand(2,4)", "status(Ok.)",
                                    "CloseConnection()"));
    events.clear();
    factory.script.results["ConnectNetwork"] = false;
    quorvex::OpenDoor(host, 0);
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(&127.0.0.1,4370,9)", "sleep(1000)",
                                    "status(Fail.)", "CloseConnection()"));
}

TEST_F(SequencesTest, QuorvexClockAndAdministrators) {
    quorvex::SetClock(host, 0);
    quorvex::DeleteAdministrators(host, 0);
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(&127.0.0.1,4370,9)", "SelectDevice(2)",
                                    "SyncTerminalClock(2)", "status(Ok.)", "CloseConnection()", "create",
                                    "ConnectNetwork(&127.0.0.1,4370,9)", "SelectDevice(2)",
                                    "ClearAdministrators(2)", "status(Ok.)", "CloseConnection()"));
}

TEST_F(SequencesTest, NidekaClockClosesFirst) {
    nideka::SetClock(host, 0);
    EXPECT_THAT(events, ElementsAre("create", "CloseConnection()", "ConnectNetwork(127.0.0.1,4370,9)",
                                    "SelectDevice(2,3,38400)", "SyncTerminalClock(2)", "status(Ok.)",
                                    "CloseConnection()"));
}

// A Nideka clock passes the M1 sequence, then its own. The cell ends with the
// second one's text, as it always did; the terminal's result is told once and
// never hides a failed step behind that last "Ok.".
struct TwoStepClockCase {
    const char* name;
    std::map<std::string, int> failing; // whole call texts answered false once
    Outcome outcome;
    const char* status;
    std::vector<const char*> reasonHas; // every one in the reason, in this order
};
void PrintTo(const TwoStepClockCase& c, std::ostream* os) {
    *os << c.name;
}

class SequencesNidekaClockTest : public SequencesTest,
                                 public ::testing::WithParamInterface<TwoStepClockCase> {};

TEST_P(SequencesNidekaClockTest, TellsEveryFailedStep) {
    const TwoStepClockCase& c = GetParam();
    factory.script.failCalls = c.failing;
    factory.script.failureText = "Terminal yanıt vermedi";
    host.table[0].model = "Nideka X 659 U";
    clockSequenceFor(host.table[0].model)(host, 0);

    // Both sequences ran, each showing its own text in the cell.
    std::vector<std::string> shown;
    for (const std::string& e : events)
        if (e.starts_with("status("))
            shown.push_back(e);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], std::string("status(") + c.status + ")");
    EXPECT_EQ(host.status(0), c.status);

    ASSERT_EQ(host.results.count(0), 1u);
    const TerminalResult& r = host.results[0];
    EXPECT_EQ(r.outcome, c.outcome) << r.reason.toStdString();
    EXPECT_EQ(r.statusText, c.status);
    EXPECT_EQ(r.reason.isEmpty(), c.reasonHas.empty()) << r.reason.toStdString();
    // A failure of its own step alone names no M1 step.
    EXPECT_EQ(r.reason.contains("M1"), !c.reasonHas.empty() && std::string(c.reasonHas[0]) == "M1 (SBXPC)")
        << r.reason.toStdString();
    qsizetype from = 0;
    for (const char* part : c.reasonHas) {
        const qsizetype at = r.reason.indexOf(QString::fromUtf8(part), from);
        EXPECT_GE(at, 0) << part << " not (in order) in: " << r.reason.toStdString();
        from = at < 0 ? from : at;
    }
    EXPECT_EQ(test::liveSdkObjects(factory), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SequencesNidekaClockTest,
    ::testing::Values(TwoStepClockCase{"bothSet", {}, Outcome::Ok, "Ok.", {}},
                      TwoStepClockCase{"m1ConnectionFails",
                                       {{"ConnectNetwork(2,&127.0.0.1,4370,9)", 1}},
                                       Outcome::Warning,
                                       "Ok.",
                                       {"M1 (SBXPC)", "bağlantı başarısız: Terminal yanıt vermedi",
                                        "Nideka denetimiyle ayarlandı"}},
                      // The first clock call is the M1 control's.
                      TwoStepClockCase{"m1ClockFails",
                                       {{"SyncTerminalClock(2)", 1}},
                                       Outcome::Warning,
                                       "Ok.",
                                       {"M1 (SBXPC)", "saat ayarı başarısız: Terminal yanıt vermedi",
                                        "Nideka denetimiyle ayarlandı"}},
                      TwoStepClockCase{"nidekaFails",
                                       {{"SelectDevice(2,3,38400)", 1}},
                                       Outcome::Failed,
                                       "Fail.",
                                       {"cihaz seçimi başarısız: Terminal yanıt vermedi"}},
                      TwoStepClockCase{
                          "bothFail",
                          {{"ConnectNetwork(2,&127.0.0.1,4370,9)", 1}, {"SelectDevice(2,3,38400)", 1}},
                          Outcome::Failed,
                          "Fail.",
                          {"M1 (SBXPC)", "bağlantı başarısız", "Nideka denetimiyle",
                           "cihaz seçimi başarısız"}}),
    [](const auto& p) { return std::string(p.param.name); });

// The two door commands of the one-then-four sequence are told apart.
TEST_F(SequencesTest, OneThenFourDoorNamesTheCommandThatFailed) {
    factory.script.failCalls = {{"DoorCommand(2,4)", 1}};
    m2::OpenDoor(host, 0);
    EXPECT_EQ(host.results[0].outcome, Outcome::Failed);
    EXPECT_TRUE(host.results[0].reason.startsWith(QString::fromUtf8("kapı açma (komut 4) başarısız")))
        << host.results[0].reason.toStdString();
}

TEST_F(SequencesTest, ExceptionsBecomeFailAndTheSlotIsEmptied) {
    factory.script.throws["DoorCommand"] = "dağıtım hatası";
    quorvex::OpenDoor(host, 0);
    EXPECT_EQ(host.status(0), "Fail.");
    EXPECT_EQ(events.back(), "CloseConnection()");
    EXPECT_EQ(test::liveSdkObjects(factory), 0);

    factory.unregistered = true;
    events.clear();
    nideka::SetClock(host, 0);
    EXPECT_THAT(events, ElementsAre("status(Fail.)"));
}

} // namespace
} // namespace yoklama
