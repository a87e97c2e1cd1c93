#include "drivers/m1/M1Driver.h"
#include "drivers/m2/M2Driver.h"
#include "drivers/nideka/NidekaDriver.h"
#include "drivers/quorvex/QuorvexDriver.h"
#include "support/FakeCommandHost.h"
#include "support/RecordingControl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace yoklama {
namespace {

using ::testing::ElementsAre;

class SequenceTest : public ::testing::Test {
protected:
    std::vector<std::string> events;
    test::RecordingFactory factory{events};
    test::FakeCommandHost host{factory, events};
    void SetUp() override { host.table = {TReader{1, "127.0.0.1", 4370, 2, 9, ""}}; }
};

TEST_F(SequenceTest, M1ClockDoesNotTouchTheEnabledState) {
    m1::SetClock(host, 0);
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(2,&127.0.0.1,4370,9)", "SyncTerminalClock(2)",
                                    "status(Ok.)", "CloseConnection()"));
}

TEST_F(SequenceTest, M1DoorWithFailedConnectionSendsNoCommand) {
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

TEST_F(SequenceTest, OneThenFourDoorOfM2AndQuorvex) {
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

TEST_F(SequenceTest, QuorvexClockAndAdministrators) {
    quorvex::SetClock(host, 0);
    quorvex::DeleteAdministrators(host, 0);
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(&127.0.0.1,4370,9)", "SelectDevice(2)",
                                    "SyncTerminalClock(2)", "status(Ok.)", "CloseConnection()", "create",
                                    "ConnectNetwork(&127.0.0.1,4370,9)", "SelectDevice(2)",
                                    "ClearAdministrators(2)", "status(Ok.)", "CloseConnection()"));
}

TEST_F(SequenceTest, NidekaClockClosesFirst) {
    nideka::SetClock(host, 0);
    EXPECT_THAT(events, ElementsAre("create", "CloseConnection()", "ConnectNetwork(127.0.0.1,4370,9)",
                                    "SelectDevice(2,3,38400)", "SyncTerminalClock(2)", "status(Ok.)",
                                    "CloseConnection()"));
}

TEST_F(SequenceTest, ExceptionsBecomeFailAndTheSlotIsEmptied) {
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
