// The collection frame's calls and lines for a Quorvex terminal: the
// nine-value control, layout 6, or 10 with the fourth value third under
// desen 2.
#include "support/ControlFrameFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace yoklama::test {
namespace {

using ::testing::ElementsAre;

class QuorvexFrameTest : public FrameCellFixture {};

TEST_P(QuorvexFrameTest, CallsAndBytes) {
    checkCell();
}

const Cell Cells[] = {
    Cell{"Quorvex_New_Two_Delete",
         "Quorvex",
         Mode::New,
         2,
         true,
         nullptr,
         {"create", FpConnect, "SelectDevice(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump",
          "pump", "StartNewRecordRead(1)", NineFetch, NineFetch, NineFetch, "ClearRecordStore(1)",
          "status(Ok.)", "SetTerminalEnabled(1,1)", "CloseConnection()"},
         NineLines},
    Cell{"Quorvex_New_Two_Keep",
         "Quorvex",
         Mode::New,
         2,
         false,
         nullptr,
         {"create", FpConnect, "SelectDevice(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump",
          "pump", "StartNewRecordRead(1)", NineFetch, NineFetch, NineFetch, "status(Ok.)",
          "SetTerminalEnabled(1,1)", "CloseConnection()"},
         NineLines},
    Cell{"Quorvex_All_Two_Delete",
         "Quorvex",
         Mode::All,
         2,
         true,
         nullptr,
         {"create", FpConnect, "SelectDevice(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump",
          "pump", "StartRecordRead(1)", NineFetchAll, NineFetchAll, NineFetchAll, "ClearRecordStore(1)",
          "status(Ok.)", "SetTerminalEnabled(1,1)", "CloseConnection()"},
         NineLines},
    Cell{"Quorvex_All_Two_Keep",
         "Quorvex",
         Mode::All,
         2,
         false,
         nullptr,
         {"create", FpConnect, "SelectDevice(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump",
          "pump", "StartRecordRead(1)", NineFetchAll, NineFetchAll, NineFetchAll, "status(Ok.)",
          "SetTerminalEnabled(1,1)", "CloseConnection()"},
         NineLines},
    Cell{"Quorvex_New_Zero_Delete",
         "Quorvex",
         Mode::New,
         0,
         true,
         nullptr,
         {"create", FpConnect, "SelectDevice(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump",
          "status(Ok.)", "SetTerminalEnabled(1,1)", "CloseConnection()"},
         Missing},
    Cell{"Quorvex_All_Zero_Delete",
         "Quorvex",
         Mode::All,
         0,
         true,
         nullptr,
         {"create", FpConnect, "SelectDevice(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump",
          "pump", "StartRecordRead(1)", NineFetchAll, NineFetchAll, NineFetchAll, "ClearRecordStore(1)",
          "status(Ok.)", "SetTerminalEnabled(1,1)", "CloseConnection()"},
         NineLines},
    Cell{"Quorvex_Fails_ConnectNetwork",
         "Quorvex",
         Mode::New,
         2,
         true,
         "ConnectNetwork",
         {"create", FpConnect, "pump", "status(Fail.)", "CloseConnection()"},
         Missing},
    Cell{"Quorvex_Fails_SelectDevice",
         "Quorvex",
         Mode::New,
         2,
         true,
         "SelectDevice",
         {"create", FpConnect, "SelectDevice(1)", "pump", "status(Fail.)", "SetTerminalEnabled(1,1)",
          "CloseConnection()"},
         Missing},
    Cell{"Quorvex_Fails_SetTerminalEnabled",
         "Quorvex",
         Mode::New,
         2,
         true,
         "SetTerminalEnabled",
         {"create", FpConnect, "SelectDevice(1)", "SetTerminalEnabled(1,0)", "pump", "status(Fail.)",
          "SetTerminalEnabled(1,1)", "CloseConnection()", FpConnect, "SelectDevice(1)",
          "SetTerminalEnabled(1,1)", "CloseConnection()"},
         Missing},
    Cell{"Quorvex_Fails_ReadStatusValue",
         "Quorvex",
         Mode::New,
         2,
         true,
         "ReadStatusValue",
         {"create", FpConnect, "SelectDevice(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump",
          "status(Fail.)", "SetTerminalEnabled(1,1)", "CloseConnection()"},
         Missing},
    Cell{"Quorvex_Fails_StartNewRecordRead",
         "Quorvex",
         Mode::New,
         2,
         true,
         "StartNewRecordRead",
         {"create", FpConnect, "SelectDevice(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump",
          "pump", "StartNewRecordRead(1)", NineFetch, NineFetch, NineFetch, "status(Fail.)",
          "SetTerminalEnabled(1,1)", "CloseConnection()"},
         NineLines},
    Cell{"Quorvex_Fails_StartRecordRead",
         "Quorvex",
         Mode::All,
         2,
         true,
         "StartRecordRead",
         {"create", FpConnect, "SelectDevice(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump",
          "pump", "StartRecordRead(1)", NineFetchAll, NineFetchAll, NineFetchAll, "status(Fail.)",
          "SetTerminalEnabled(1,1)", "CloseConnection()"},
         NineLines},
    Cell{"Quorvex_Fails_ClearRecordStore",
         "Quorvex",
         Mode::New,
         2,
         true,
         "ClearRecordStore",
         {"create", FpConnect, "SelectDevice(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump",
          "pump", "StartNewRecordRead(1)", NineFetch, NineFetch, NineFetch, "ClearRecordStore(1)",
          "status(Fail.)", "SetTerminalEnabled(1,1)", "CloseConnection()"},
         NineLines},
    Cell{"Quorvex_Desen2_All_Two_Delete",
         "Quorvex",
         Mode::All,
         2,
         true,
         nullptr,
         {"create", FpConnect, "SelectDevice(1)", "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump",
          "pump", "StartRecordRead(1)", NineFetchAll, NineFetchAll, NineFetchAll, "ClearRecordStore(1)",
          "status(Ok.)", "SetTerminalEnabled(1,1)", "CloseConnection()"},
         QuorvexDesen2Lines,
         2},
};

INSTANTIATE_TEST_SUITE_P(Cells, QuorvexFrameTest, ::testing::ValuesIn(Cells), cellName);

TEST_F(QuorvexFrameTest, DesenTwoPutsTheFourthValueThird) {
    model("Quorvex");
    host.table[0].siraNo = 3;
    host.desenValue = 2;
    factory.script.count = 1;
    host.table[0].cihazId = 5;
    factory.script.records = {{31, 12345, 32, 1, 2021, 11, 10, 8, 5}};
    runTransfer(host);
    EXPECT_EQ(data(), "003,0000012345,1,2021/11/10,08:05:00\r\n");
}

TEST_F(QuorvexFrameTest, UnknownDesenFailsAndKeepsTheRecords) {
    model("Quorvex");
    host.desenValue = 3;
    host.del = true;
    factory.script.count = 1;
    factory.script.records = {{1, 12345, 1, 1, 2021, 11, 10, 8, 5}};
    runTransfer(host);
    EXPECT_EQ(host.status(0), "Fail.");
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_NE(host.log[0].find("desen = 3"), std::string::npos) << host.log[0];
    EXPECT_EQ(host.log[0].rfind("Terminal : 127.0.0.1:4370, Hata : ", 0), 0u);
    for (const auto& e : events)
        EXPECT_EQ(e.find("ClearRecordStore"), std::string::npos);
}

TEST_F(QuorvexFrameTest, AllRecordsReadsAndClearsWithCountZero) {
    model("Quorvex");
    factory.script.count = 0;
    host.fresh = false;
    host.all = true;
    host.del = true;
    runTransfer(host);
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(&127.0.0.1,4370,55)", "SelectDevice(1)",
                                    "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump", "pump",
                                    "StartRecordRead(1)", "FetchRecord(1,&,&,&,&,&,&,&,&,&)",
                                    "SetTerminalEnabled(1,1)", "ClearRecordStore(1)", "status(Ok.)",
                                    "SetTerminalEnabled(1,1)", "CloseConnection()"));
}

TEST_F(QuorvexFrameTest, NewRecordsWithCountZeroReadsNothing) {
    model("Quorvex");
    factory.script.count = 0;
    host.del = true;
    runTransfer(host);
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(&127.0.0.1,4370,55)", "SelectDevice(1)",
                                    "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump",
                                    "status(Ok.)", "SetTerminalEnabled(1,1)", "CloseConnection()"));
}

TEST_F(QuorvexFrameTest, WritesNoSeconds) {
    model("Quorvex");
    host.table[0].siraNo = 3;
    factory.script.count = 1;
    factory.script.records = {{31, 12345, 32, 33, 2021, 11, 10, 8, 5}};
    runTransfer(host);
    EXPECT_EQ(data(), "003,012345,03,2021/11/10,08:05:00\r\n");
}

} // namespace
} // namespace yoklama::test
