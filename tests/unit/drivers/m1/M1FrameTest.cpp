// The collection frame's calls and lines for an M1 (SBXPC) terminal: its
// clock synchronised in the chain, layout 6 with seconds.
#include "support/ControlFrameFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace yoklama::test {
namespace {

using ::testing::ElementsAre;

class M1FrameTest : public FrameCellFixture {};

TEST_P(M1FrameTest, CallsAndBytes) {
    checkCell();
}

const Cell Cells[] = {
    Cell{"M1_New_Two_Delete",
         "M1 (SBXPC)",
         Mode::New,
         2,
         true,
         nullptr,
         {"create", M1Connect, "SyncTerminalClock(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)",
          "pump", "pump", "pump", "StartNewRecordRead(1)", M1Fetch, M1Fetch, M1Fetch, "ClearRecordStore(1)",
          "status(Ok.)", "SetTerminalEnabled(1,1)", "CloseConnection()"},
         M1Lines},
    Cell{"M1_New_Two_Keep",
         "M1 (SBXPC)",
         Mode::New,
         2,
         false,
         nullptr,
         {"create", M1Connect, "SyncTerminalClock(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)",
          "pump", "pump", "pump", "StartNewRecordRead(1)", M1Fetch, M1Fetch, M1Fetch, "status(Ok.)",
          "SetTerminalEnabled(1,1)", "CloseConnection()"},
         M1Lines},
    Cell{"M1_All_Two_Delete",
         "M1 (SBXPC)",
         Mode::All,
         2,
         true,
         nullptr,
         {"create", M1Connect, "SyncTerminalClock(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)",
          "pump", "pump", "pump", "StartRecordRead(1)", M1FetchAll, M1FetchAll, M1FetchAll,
          "ClearRecordStore(1)", "status(Ok.)", "SetTerminalEnabled(1,1)", "CloseConnection()"},
         M1Lines},
    Cell{"M1_All_Two_Keep",
         "M1 (SBXPC)",
         Mode::All,
         2,
         false,
         nullptr,
         {"create", M1Connect, "SyncTerminalClock(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)",
          "pump", "pump", "pump", "StartRecordRead(1)", M1FetchAll, M1FetchAll, M1FetchAll, "status(Ok.)",
          "SetTerminalEnabled(1,1)", "CloseConnection()"},
         M1Lines},
    Cell{"M1_New_Zero_Delete",
         "M1 (SBXPC)",
         Mode::New,
         0,
         true,
         nullptr,
         {"create", M1Connect, "SyncTerminalClock(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)",
          "pump", "status(Ok.)", "SetTerminalEnabled(1,1)", "CloseConnection()"},
         Missing},
    Cell{"M1_All_Zero_Delete",
         "M1 (SBXPC)",
         Mode::All,
         0,
         true,
         nullptr,
         {"create", M1Connect, "SyncTerminalClock(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)",
          "pump", "status(Ok.)", "SetTerminalEnabled(1,1)", "CloseConnection()"},
         Missing},
    Cell{"M1_Fails_ConnectNetwork",
         "M1 (SBXPC)",
         Mode::New,
         2,
         true,
         "ConnectNetwork",
         {"create", M1Connect, "pump", "status(Fail.)", "CloseConnection()"},
         Missing},
    Cell{"M1_Fails_SyncTerminalClock",
         "M1 (SBXPC)",
         Mode::New,
         2,
         true,
         "SyncTerminalClock",
         {"create", M1Connect, "SyncTerminalClock(1)", "pump", "status(Fail.)", "SetTerminalEnabled(1,1)",
          "CloseConnection()"},
         Missing},
    Cell{"M1_Fails_SetTerminalEnabled",
         "M1 (SBXPC)",
         Mode::New,
         2,
         true,
         "SetTerminalEnabled",
         {"create", M1Connect, "SyncTerminalClock(1)", "SetTerminalEnabled(1,0)", "pump", "status(Fail.)",
          "SetTerminalEnabled(1,1)", "CloseConnection()", M1Connect, "SetTerminalEnabled(1,1)",
          "CloseConnection()"},
         Missing},
    Cell{"M1_Fails_ReadStatusValue",
         "M1 (SBXPC)",
         Mode::New,
         2,
         true,
         "ReadStatusValue",
         {"create", M1Connect, "SyncTerminalClock(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)",
          "pump", "status(Fail.)", "SetTerminalEnabled(1,1)", "CloseConnection()"},
         Missing},
    Cell{"M1_Fails_StartNewRecordRead",
         "M1 (SBXPC)",
         Mode::New,
         2,
         true,
         "StartNewRecordRead",
         {"create", M1Connect, "SyncTerminalClock(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)",
          "pump", "pump", "pump", "StartNewRecordRead(1)", M1Fetch, M1Fetch, M1Fetch, "status(Fail.)",
          "SetTerminalEnabled(1,1)", "CloseConnection()"},
         M1Lines},
    Cell{"M1_Fails_StartRecordRead",
         "M1 (SBXPC)",
         Mode::All,
         2,
         true,
         "StartRecordRead",
         {"create", M1Connect, "SyncTerminalClock(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)",
          "pump", "pump", "pump", "StartRecordRead(1)", M1FetchAll, M1FetchAll, M1FetchAll, "status(Fail.)",
          "SetTerminalEnabled(1,1)", "CloseConnection()"},
         M1Lines},
    Cell{"M1_Fails_ClearRecordStore",
         "M1 (SBXPC)",
         Mode::New,
         2,
         true,
         "ClearRecordStore",
         {"create", M1Connect, "SyncTerminalClock(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)",
          "pump", "pump", "pump", "StartNewRecordRead(1)", M1Fetch, M1Fetch, M1Fetch, "ClearRecordStore(1)",
          "status(Fail.)", "SetTerminalEnabled(1,1)", "CloseConnection()"},
         M1Lines},
};

INSTANTIATE_TEST_SUITE_P(Cells, M1FrameTest, ::testing::ValuesIn(Cells), cellName);

TEST_F(M1FrameTest, CollectsNewRecordsInExactOrder) {
    twoM1Records();
    runTransfer(host);
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(1,&127.0.0.1,4370,55)", "SyncTerminalClock(1)",
                                    "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump", "pump",
                                    "pump", "StartNewRecordRead(1)", M1Fetch, M1Fetch, M1Fetch, "status(Ok.)",
                                    "SetTerminalEnabled(1,1)", "CloseConnection()"));
    EXPECT_EQ(data(), "007,004711,07,2021/11/10,08:05:07\r\n007,000012,07,2021/11/10,17:30:00\r\n");
    EXPECT_EQ(host.log, (std::vector<std::string>{"007,004711,07,2021/11/10,08:05:07",
                                                  "007,000012,07,2021/11/10,17:30:00"}));
    EXPECT_EQ(host.rows, std::vector<int>{1});
    EXPECT_EQ(test::liveSdkObjects(factory), 0);
}

} // namespace
} // namespace yoklama::test
