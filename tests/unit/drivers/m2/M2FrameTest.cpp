// The collection frame's calls and lines for an M2 (SB100DSP) terminal: the
// nine-value control with a device selection, layout 6 without seconds.
#include "support/ControlFrameFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace yoklama::test {
namespace {

using ::testing::ElementsAre;

class M2FrameTest : public FrameCellFixture {};

TEST_P(M2FrameTest, CallsAndBytes) {
    checkCell();
}

const Cell Cells[] = {
    Cell{"M2_New_Two_Delete",
         "M2 (SB100DSP)",
         Mode::New,
         2,
         true,
         nullptr,
         {"create", FpConnect, "SelectDevice(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump",
          "pump", "StartNewRecordRead(1)", NineFetch, NineFetch, NineFetch, "ClearRecordStore(1)",
          "status(Ok.)", "SetTerminalEnabled(1,1)", "CloseConnection()"},
         NineLines},
    Cell{"M2_New_Two_Keep",
         "M2 (SB100DSP)",
         Mode::New,
         2,
         false,
         nullptr,
         {"create", FpConnect, "SelectDevice(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump",
          "pump", "StartNewRecordRead(1)", NineFetch, NineFetch, NineFetch, "status(Ok.)",
          "SetTerminalEnabled(1,1)", "CloseConnection()"},
         NineLines},
    Cell{"M2_All_Two_Delete",
         "M2 (SB100DSP)",
         Mode::All,
         2,
         true,
         nullptr,
         {"create", FpConnect, "SelectDevice(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump",
          "pump", "StartRecordRead(1)", NineFetchAll, NineFetchAll, NineFetchAll, "ClearRecordStore(1)",
          "status(Ok.)", "SetTerminalEnabled(1,1)", "CloseConnection()"},
         NineLines},
    Cell{"M2_All_Two_Keep",
         "M2 (SB100DSP)",
         Mode::All,
         2,
         false,
         nullptr,
         {"create", FpConnect, "SelectDevice(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump",
          "pump", "StartRecordRead(1)", NineFetchAll, NineFetchAll, NineFetchAll, "status(Ok.)",
          "SetTerminalEnabled(1,1)", "CloseConnection()"},
         NineLines},
    Cell{"M2_New_Zero_Delete",
         "M2 (SB100DSP)",
         Mode::New,
         0,
         true,
         nullptr,
         {"create", FpConnect, "SelectDevice(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump",
          "status(Ok.)", "SetTerminalEnabled(1,1)", "CloseConnection()"},
         Missing},
    Cell{"M2_All_Zero_Delete",
         "M2 (SB100DSP)",
         Mode::All,
         0,
         true,
         nullptr,
         {"create", FpConnect, "SelectDevice(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump",
          "status(Ok.)", "SetTerminalEnabled(1,1)", "CloseConnection()"},
         Missing},
    Cell{"M2_Fails_ConnectNetwork",
         "M2 (SB100DSP)",
         Mode::New,
         2,
         true,
         "ConnectNetwork",
         {"create", FpConnect, "pump", "status(Fail.)", "CloseConnection()"},
         Missing},
    Cell{"M2_Fails_SelectDevice",
         "M2 (SB100DSP)",
         Mode::New,
         2,
         true,
         "SelectDevice",
         {"create", FpConnect, "SelectDevice(1)", "pump", "status(Fail.)", "SetTerminalEnabled(1,1)",
          "CloseConnection()"},
         Missing},
    Cell{"M2_Fails_SetTerminalEnabled",
         "M2 (SB100DSP)",
         Mode::New,
         2,
         true,
         "SetTerminalEnabled",
         {"create", FpConnect, "SelectDevice(1)", "SetTerminalEnabled(1,0)", "pump", "status(Fail.)",
          "SetTerminalEnabled(1,1)", "CloseConnection()", FpConnect, "SelectDevice(1)",
          "SetTerminalEnabled(1,1)", "CloseConnection()"},
         Missing},
    Cell{"M2_Fails_ReadStatusValue",
         "M2 (SB100DSP)",
         Mode::New,
         2,
         true,
         "ReadStatusValue",
         {"create", FpConnect, "SelectDevice(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump",
          "status(Fail.)", "SetTerminalEnabled(1,1)", "CloseConnection()"},
         Missing},
    Cell{"M2_Fails_StartNewRecordRead",
         "M2 (SB100DSP)",
         Mode::New,
         2,
         true,
         "StartNewRecordRead",
         {"create", FpConnect, "SelectDevice(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump",
          "pump", "StartNewRecordRead(1)", NineFetch, NineFetch, NineFetch, "status(Fail.)",
          "SetTerminalEnabled(1,1)", "CloseConnection()"},
         NineLines},
    Cell{"M2_Fails_StartRecordRead",
         "M2 (SB100DSP)",
         Mode::All,
         2,
         true,
         "StartRecordRead",
         {"create", FpConnect, "SelectDevice(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump",
          "pump", "StartRecordRead(1)", NineFetchAll, NineFetchAll, NineFetchAll, "status(Fail.)",
          "SetTerminalEnabled(1,1)", "CloseConnection()"},
         NineLines},
    Cell{"M2_Fails_ClearRecordStore",
         "M2 (SB100DSP)",
         Mode::New,
         2,
         true,
         "ClearRecordStore",
         {"create", FpConnect, "SelectDevice(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump",
          "pump", "StartNewRecordRead(1)", NineFetch, NineFetch, NineFetch, "ClearRecordStore(1)",
          "status(Fail.)", "SetTerminalEnabled(1,1)", "CloseConnection()"},
         NineLines},
};

INSTANTIATE_TEST_SUITE_P(Cells, M2FrameTest, ::testing::ValuesIn(Cells), cellName);

TEST_F(M2FrameTest, EnablesAtOnceWhenTheFirstFetchDeliversNothing) {
    model("M2 (SB100DSP)");
    factory.script.count = 5;
    runTransfer(host);
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(&127.0.0.1,4370,55)", "SelectDevice(1)",
                                    "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump", "pump",
                                    "StartNewRecordRead(1)", "FetchNewRecord(1,&,&,&,&,&,&,&,&,&)",
                                    "SetTerminalEnabled(1,1)", "status(Ok.)", "SetTerminalEnabled(1,1)",
                                    "CloseConnection()"));
}

TEST_F(M2FrameTest, WritesNoSeconds) {
    model("M2 (SB100DSP)");
    host.table[0].siraNo = 3;
    factory.script.count = 1;
    factory.script.records = {{31, 12345, 32, 33, 2021, 11, 10, 8, 5}};
    runTransfer(host);
    EXPECT_EQ(data(), "003,012345,03,2021/11/10,08:05:00\r\n");
}

} // namespace
} // namespace yoklama::test
