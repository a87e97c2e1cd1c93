/*
 * Runs runTransfer against a fake host and a scripted control, then compares the control calls,
 * pumps and status changes with the exact expected order and the data file with the expected
 * lines. The factory and the host are built on the same event list, so entries from both can be
 * checked as one sequence. A test first sets the script, the terminal table and the host's
 * switches, because a run takes its behaviour from them.
 */
#include "collect/ModelSlots.h"
#include "collect/TransferRun.h"
#include "support/FakeCommandHost.h"
#include "support/RecordingControl.h"

#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace yoklama {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Events = std::vector<std::string>;

// The ten & stand for the ten values that twoM1Records scripts for a record; M2 and Quorvex are
// expected with nine, Nideka with eight.
const std::string M1Fetch = "FetchNewRecord(1,&,&,&,&,&,&,&,&,&,&)";
const std::string M1FetchAll = "FetchRecord(1,&,&,&,&,&,&,&,&,&,&)";

class FrameTest : public ::testing::Test {
protected:
    // Must stay above factory and host: members are initialised in declaration order, and both are
    // constructed with this list.
    Events events;
    test::RecordingFactory factory{events};
    test::FakeCommandHost host{factory, events};
    QTemporaryDir dir;

    void SetUp() override {
        // The closing slash is needed, because the folder text runs straight into the file name.
        host.folder = dir.path() + "/";
        host.bfolder = dir.path() + "/";
        // The values can be followed through a run: 7 returns in the lines as 007 and 07, while
        // 4370 and 55 appear in the ConnectNetwork call.
        host.table = {TReader{7, "127.0.0.1", 4370, 1, 55, "M1 (SBXPC)"}};
    }
    void model(const char* m) { host.table[0].model = m; }
    // Two records of person 4711 and 12; values 1 to 10 of the M1 control.
    void twoM1Records() {
        // count and records are independent: one is the number the run is told, the other what the
        // fetches deliver. A test can therefore announce five records and deliver none.
        factory.script.count = 2;
        factory.script.records = {{1, 4711, 1, 0, 2021, 11, 10, 8, 5, 7},
                                  {1, 12, 1, 1, 2021, 11, 10, 17, 30, 0}};
    }
    // The marker tells a file that was never created from an empty one. It holds no line end, so
    // counting "\r\n" in it gives 0.
    QByteArray data() const {
        QFile f(dir.filePath("data.txt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The copy includes last itself. If last never occurs the whole list comes back, so a caller
    // has to check the final element.
    Events prefixUntil(const std::string& last) {
        Events out;
        for (const auto& e : events) {
            out.push_back(e);
            if (e == last)
                break;
        }
        return out;
    }
};

TEST_F(FrameTest, M1CollectsNewRecordsInExactOrder) {
    twoM1Records();
    runTransfer(host);
    // Two records take three fetches, since only a fetch that delivers nothing ends the loop. The
    // terminal is disabled before the count is read and enabled again after the status is set,
    // just before the connection closes.
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(1,&127.0.0.1,4370,55)", "SyncTerminalClock(1)",
                                    "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump", "pump",
                                    "pump", "StartNewRecordRead(1)", M1Fetch, M1Fetch, M1Fetch, "status(Ok.)",
                                    "SetTerminalEnabled(1,1)", "CloseConnection()"));
    // Traced for the first record: siraNo 7 gives 007, person 4711 is padded to 004711, siraNo
    // again gives 07, and 2021, 11, 10, 8, 5, 7 become 2021/11/10,08:05:07.
    EXPECT_EQ(data(), "007,004711,07,2021/11/10,08:05:07\r\n007,000012,07,2021/11/10,17:30:00\r\n");
    EXPECT_EQ(host.log, (std::vector<std::string>{"007,004711,07,2021/11/10,08:05:07",
                                                  "007,000012,07,2021/11/10,17:30:00"}));
    // Rows are reported counting from 1, whereas the table and the statuses are indexed from 0.
    EXPECT_EQ(host.rows, std::vector<int>{1});
    EXPECT_TRUE(host.held.allEmpty());
}

TEST_F(FrameTest, AllRecordsModeUsesTheAllRecordsOperationsAndDeleteClearsAfterSuccess) {
    twoM1Records();
    host.fresh = false;
    host.all = true;
    host.del = true;
    runTransfer(host);
    // The clear comes after the fetch that found nothing more and before the status, so a failed
    // clear can still turn the status into "Fail."
    EXPECT_THAT(events,
                ElementsAre("create", "ConnectNetwork(1,&127.0.0.1,4370,55)", "SyncTerminalClock(1)",
                            "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump", "pump", "pump",
                            "StartRecordRead(1)", M1FetchAll, M1FetchAll, M1FetchAll, "ClearRecordStore(1)",
                            "status(Ok.)", "SetTerminalEnabled(1,1)", "CloseConnection()"));
}

TEST_F(FrameTest, FailedClearMeansFail) {
    twoM1Records();
    host.del = true;
    // Only the clear is made to fail. By then both records are in the file, so the failure changes
    // the status but takes no line back.
    factory.script.results["ClearRecordStore"] = false;
    runTransfer(host);
    EXPECT_EQ(host.status(0), "Fail.");
    EXPECT_EQ(data().count("\r\n"), 2) << "the lines stay written";
}

// Each failing connection step ends the chain: nothing later runs, nothing is
// read or cleared, "Fail.", and a terminal that was reached is enabled again.
struct StepCase {
    // Serves both as the key into the script's results and as the generated test's name, so it may
    // hold only characters that GoogleTest accepts in names.
    const char* step;
    std::vector<std::string> expected;
    bool writes = false;
};
// Lets GoogleTest print the step's name for a failed case instead of the raw bytes of the
// structure.
void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.step;
}

// Adds only the parameter interface, because FrameTest already derives from Test; TestWithParam
// would bring in a second Test base.
class FailingStepTest : public FrameTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(FailingStepTest, EndsTheChain) {
    twoM1Records();
    // Deleting is switched on so that a clear after a failed step would show up in the compared
    // events.
    host.del = true;
    factory.script.results[GetParam().step] = false;
    runTransfer(host);
    EXPECT_THAT(events, ElementsAreArray(GetParam().expected));
    EXPECT_EQ(data().count("\r\n"), GetParam().writes ? 2 : 0);
    EXPECT_EQ(host.status(0), "Fail.");
}

// A failure before the read leaves one pump where the full run has three. CloseConnection ends
// every list, even when the connection itself failed, but SetTerminalEnabled(1,1) is absent there
// because no terminal was reached.
INSTANTIATE_TEST_SUITE_P(
    M1, FailingStepTest,
    ::testing::Values(StepCase{"ConnectNetwork",
                               {"create", "ConnectNetwork(1,&127.0.0.1,4370,55)", "pump", "status(Fail.)",
                                "CloseConnection()"}},
                      StepCase{"SyncTerminalClock",
                               {"create", "ConnectNetwork(1,&127.0.0.1,4370,55)", "SyncTerminalClock(1)",
                                "pump", "status(Fail.)", "SetTerminalEnabled(1,1)", "CloseConnection()"}},
                      StepCase{"ReadStatusValue",
                               {"create", "ConnectNetwork(1,&127.0.0.1,4370,55)", "SyncTerminalClock(1)",
                                "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump", "status(Fail.)",
                                "SetTerminalEnabled(1,1)", "CloseConnection()"}},
                      StepCase{"StartNewRecordRead",
                               // The begin step fails but the first fetch still runs; the records
                               // it delivers are written, nothing is cleared.
                               {"create", "ConnectNetwork(1,&127.0.0.1,4370,55)", "SyncTerminalClock(1)",
                                "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump", "pump", "pump",
                                "StartNewRecordRead(1)", M1Fetch, M1Fetch, M1Fetch, "status(Fail.)",
                                "SetTerminalEnabled(1,1)", "CloseConnection()"},
                               true}),
    [](const auto& p) { return std::string(p.param.step); });

TEST_F(FrameTest, CountZeroReadsNothingAndStillSucceeds) {
    factory.script.count = 0;
    // Asks for a clear to show that a count of zero leaves it out as well: no begin, fetch or
    // clear call follows the status read, and one pump replaces three.
    host.del = true;
    runTransfer(host);
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(1,&127.0.0.1,4370,55)", "SyncTerminalClock(1)",
                                    "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump",
                                    "status(Ok.)", "SetTerminalEnabled(1,1)", "CloseConnection()"));
    EXPECT_EQ(data(), "<missing>") << "no file is touched";
}

TEST_F(FrameTest, NoReadModeReadsAndClearsNothing) {
    twoM1Records();
    host.fresh = false;
    host.all = false;
    host.del = true;
    runTransfer(host);
    // The last element equals the searched event only if the run reached it; otherwise it would be
    // whatever the run recorded last.
    EXPECT_EQ(prefixUntil("status(Ok.)").back(), "status(Ok.)");
    for (const auto& e : events) {
        // The short texts catch both variants, FetchNewRecord as well as FetchRecord.
        EXPECT_EQ(e.find("Fetch"), std::string::npos) << e;
        EXPECT_EQ(e.find("Clear"), std::string::npos) << e;
    }
}

TEST_F(FrameTest, ExceptionInTheLoopLogsTheErrorLineKeepsEarlierLinesAndClearsNothing) {
    twoM1Records();
    // This third record is there to be missed: with throwOnFetch at 2, two fetches deliver and the
    // third throws, hence two lines in the file.
    factory.script.records.push_back({1, 99, 1, 1, 2021, 11, 10, 18, 0, 0});
    factory.script.throwOnFetch = 2;
    host.del = true;
    runTransfer(host);
    EXPECT_EQ(host.log.back(), "Terminal : 127.0.0.1:4370, Hata : okuma sırasında bağlantı koptu");
    EXPECT_EQ(data().count("\r\n"), 2);
    EXPECT_EQ(host.status(0), "Fail.");
    for (const auto& e : events)
        EXPECT_EQ(e.find("ClearRecordStore"), std::string::npos);
    // The slots must be emptied on the exception path too, not only after a normal end.
    EXPECT_TRUE(host.held.allEmpty());
}

TEST_F(FrameTest, UnopenableFileFailsTheTerminalWithoutStoppingTheRun) {
    twoM1Records();
    host.table.push_back(host.table[0]);
    host.table[1].siraNo = 8;
    // The folder does not exist, so opening the data file fails for both terminals.
    host.folder = dir.path() + "/missing/";
    host.del = true;
    runTransfer(host);
    EXPECT_EQ(host.status(0), "Fail.");
    EXPECT_EQ(host.status(1), "Fail.");
    EXPECT_EQ(host.rows, (std::vector<int>{1, 2}));
    // Two controls show that the second terminal got its own full attempt after the first one had
    // failed.
    EXPECT_EQ(factory.created, 2);
}

TEST_F(FrameTest, UnregisteredControlFailsAndLeavesTheSlotEmpty) {
    factory.unregistered = true;
    runTransfer(host);
    EXPECT_EQ(host.status(0), "Fail.");
    // Not even "create" is recorded, and with no control there is nothing to enable or close.
    EXPECT_THAT(events, ElementsAre("status(Fail.)"));
    EXPECT_TRUE(host.held.allEmpty());
}

TEST_F(FrameTest, UnknownModelsAreSkippedWithTheirStatusKept) {
    // The second name differs from a known model only in case, so this also fixes that model names
    // are compared exactly.
    host.table = {TReader{1, "127.0.0.1", 1, 1, 0, "FaceID HanVon"},
                  TReader{2, "127.0.0.1", 1, 1, 0, "m1 (sbxpc)"}, TReader{3, "127.0.0.1", 1, 1, 0, ""}};
    host.statuses[1] = "önceki";
    runTransfer(host);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(host.status(1), "önceki");
    // Skipped terminals still advance the row display, although no control is created for them.
    EXPECT_EQ(host.rows, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(host.log.empty());
}

TEST_F(FrameTest, EmptyTableDoesNothing) {
    host.table.clear();
    runTransfer(host);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(host.rows.empty());
}

TEST_F(FrameTest, M2EnablesAtOnceWhenTheFirstFetchDeliversNothing) {
    model("M2 (SB100DSP)");
    // Five records are announced but none is scripted, so the very first fetch comes back empty.
    factory.script.count = 5;
    runTransfer(host);
    // SetTerminalEnabled(1,1) appears twice: once straight after the empty fetch, and once in the
    // closing steps that follow the status. Unlike M1, the connect call carries no terminal
    // number; SelectDevice passes it afterwards.
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(&127.0.0.1,4370,55)", "SelectDevice(1)",
                                    "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump", "pump",
                                    "StartNewRecordRead(1)", "FetchNewRecord(1,&,&,&,&,&,&,&,&,&)",
                                    "SetTerminalEnabled(1,1)", "status(Ok.)", "SetTerminalEnabled(1,1)",
                                    "CloseConnection()"));
}

TEST_F(FrameTest, M2AndQuorvexWriteNoSeconds) {
    for (const char* m : {"M2 (SB100DSP)", "Quorvex"}) {
        model(m);
        host.table[0].siraNo = 3;
        factory.script.count = 1;
        // The nine values end with the minute, so the seconds in the line are a fixed 00.
        factory.script.records = {{1, 12345, 1, 1, 2021, 11, 10, 8, 5}};
        runTransfer(host);
    }
    // Both runs append to the same data.txt, so each model contributes one of the two equal lines.
    EXPECT_EQ(data(), "003,012345,03,2021/11/10,08:05:00\r\n003,012345,03,2021/11/10,08:05:00\r\n");
}

TEST_F(FrameTest, QuorvexDesenTwoPutsTheFourthValueThird) {
    model("Quorvex");
    host.table[0].siraNo = 3;
    host.desenValue = 2;
    factory.script.count = 1;
    factory.script.records = {{1, 12345, 1, 1, 2021, 11, 10, 8, 5}};
    runTransfer(host);
    // Compared with the layout of the test above, the person number is padded to ten digits
    // instead of six, and the third field is a value of the record instead of siraNo in two
    // digits.
    EXPECT_EQ(data(), "003,0000012345,1,2021/11/10,08:05:00\r\n");
}

TEST_F(FrameTest, QuorvexUnknownDesenFailsAndKeepsTheRecords) {
    model("Quorvex");
    host.desenValue = 3;
    host.del = true;
    factory.script.count = 1;
    factory.script.records = {{1, 12345, 1, 1, 2021, 11, 10, 8, 5}};
    runTransfer(host);
    EXPECT_EQ(host.status(0), "Fail.");
    // An assertion that stops the test, because the following checks read log[0].
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_NE(host.log[0].find("desen = 3"), std::string::npos) << host.log[0];
    // rfind with start position 0 can only match at the beginning, so this checks how the line
    // starts.
    EXPECT_EQ(host.log[0].rfind("Terminal : 127.0.0.1:4370, Hata : ", 0), 0u);
    for (const auto& e : events)
        EXPECT_EQ(e.find("ClearRecordStore"), std::string::npos);
}

TEST_F(FrameTest, QuorvexAllRecordsReadsAndClearsWithCountZero) {
    model("Quorvex");
    factory.script.count = 0;
    host.fresh = false;
    host.all = true;
    host.del = true;
    runTransfer(host);
    // In all-records mode a count of zero does not stop Quorvex: one fetch is tried, the terminal
    // is enabled, and the store is cleared. The next test shows that new-records mode stops at the
    // same count.
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(&127.0.0.1,4370,55)", "SelectDevice(1)",
                                    "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump", "pump",
                                    "StartRecordRead(1)", "FetchRecord(1,&,&,&,&,&,&,&,&,&)",
                                    "SetTerminalEnabled(1,1)", "ClearRecordStore(1)", "status(Ok.)",
                                    "SetTerminalEnabled(1,1)", "CloseConnection()"));
}

TEST_F(FrameTest, QuorvexNewRecordsWithCountZeroReadsNothing) {
    model("Quorvex");
    factory.script.count = 0;
    host.del = true;
    runTransfer(host);
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(&127.0.0.1,4370,55)", "SelectDevice(1)",
                                    "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump",
                                    "status(Ok.)", "SetTerminalEnabled(1,1)", "CloseConnection()"));
}

TEST_F(FrameTest, NidekaChainAndLayout) {
    model("Nideka X 659 U");
    factory.script.count = 1;
    // Eight values with no leading terminal number: the person number comes first and the minute
    // last.
    factory.script.records = {{1234, 1, 0, 2021, 2, 3, 14, 5}};
    runTransfer(host);
    // New records are begun with StartNewRecordRead but fetched with FetchRecord, so the begin
    // call alone selects the new ones. One record takes two fetches, the second finding nothing.
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(127.0.0.1,4370,55)", "SelectDevice(1,3,38400)",
                                    "SyncTerminalClock(1)", "SetTerminalEnabled(1,0)",
                                    "ReadStatusValue(1,6,&)", "pump", "pump", "pump", "StartNewRecordRead(1)",
                                    "FetchRecord(1,&,&,&,&,&,&,&,&)", "FetchRecord(1,&,&,&,&,&,&,&,&)",
                                    "status(Ok.)", "SetTerminalEnabled(1,1)", "CloseConnection()"));
    // The person number has ten digits, and the third field is siraNo without padding: 7, not 07.
    EXPECT_EQ(data(), "007,0000001234,7,2021/02/03,14:05:00\r\n");
}

TEST_F(FrameTest, TwoTerminalsAppendInTableOrder) {
    twoM1Records();
    // Both terminals deliver the same records, so siraNo 8 is what tells the second one's lines
    // apart.
    host.table.push_back(TReader{8, "127.0.0.2", 4371, 2, 0, "M1 (SBXPC)"});
    runTransfer(host);
    // The fake delivers its records once per control instance.
    EXPECT_EQ(data(), "007,004711,07,2021/11/10,08:05:07\r\n007,000012,07,2021/11/10,17:30:00\r\n"
                      "008,004711,08,2021/11/10,08:05:07\r\n008,000012,08,2021/11/10,17:30:00\r\n");
}

} // namespace
} // namespace yoklama
