#include "collect/ReadJournal.h"
#include "platform/Errors.h"
#include "qtpath/QtPath.h"
#include "runs/TableRuns.h"
#include "support/ControlFrameFixture.h"
#include "support/FakeWindow.h"
#include "support/RecordingControl.h"
#include "support/SyncProbe.h"
#include "support/WriteFault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <utility>

namespace yoklama {
namespace {

using test::Events;
using ::testing::ElementsAre;

// The frame's own rules, shown on one model or across all; each model's
// expectations of the frame are beside its driver's tests (tests/unit/drivers/).
using ControlFrameTest = test::ControlFrameFixture;
using test::M1Fetch;
using test::M1FetchAll;

TEST_F(ControlFrameTest, AllRecordsModeUsesTheAllRecordsOperationsAndDeleteClearsAfterSuccess) {
    twoM1Records();
    host.fresh = false;
    host.all = true;
    host.del = true;
    runTransfer(host);
    EXPECT_THAT(events,
                ElementsAre("create", "ConnectNetwork(1,&127.0.0.1,4370,55)", "SyncTerminalClock(1)",
                            "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump", "pump", "pump",
                            "StartRecordRead(1)", M1FetchAll, M1FetchAll, M1FetchAll, "ClearRecordStore(1)",
                            "status(Ok.)", "SetTerminalEnabled(1,1)", "CloseConnection()"));
}

TEST_F(ControlFrameTest, FailedClearMeansFail) {
    twoM1Records();
    host.del = true;
    factory.script.results["ClearRecordStore"] = false;
    runTransfer(host);
    EXPECT_EQ(host.status(0), "Fail.");
    EXPECT_EQ(data().count("\r\n"), 2) << "the lines stay written";
}

// A control that refuses the clear outright (a dispatch error, as a control of
// another version raises for a member it does not have) after every record is
// written: the error ends the run, as an error at the status step always has,
// but the terminal is told failed with that reason and put back into
// operation first; nothing is cleared and the lines stay written.
TEST_F(ControlFrameTest, ClearRefusedByTheControlFailsTheTerminalAndEnablesIt) {
    twoM1Records();
    host.fresh = false;
    host.all = true;
    host.del = true;
    factory.script.throws["ClearRecordStore"] =
        "ClearRecordStore (36): bu biçimde çağrılamaz, DISP_E_MEMBERNOTFOUND 0x80020003";
    host.table.push_back(TReader{8, "127.0.0.2", 4371, 2, 0, "M1 (SBXPC)"});
    EXPECT_THROW(runTransfer(host), DispatchError);
    const auto clear = std::find(events.begin(), events.end(), "ClearRecordStore(1)");
    ASSERT_NE(clear, events.end());
    EXPECT_NE(std::find(clear, events.end(), "SetTerminalEnabled(1,1)"), events.end())
        << "the terminal is left out of operation";
    EXPECT_EQ(host.status(0), "Fail.");
    ASSERT_EQ(host.results.count(0), 1u) << "the terminal ends without a result";
    EXPECT_EQ(host.results[0].outcome, Outcome::Failed);
    EXPECT_NE(host.results[0].reason.indexOf("ClearRecordStore (36)"), -1);
    EXPECT_EQ(host.results.count(1), 0u) << "the error ends the run";
    EXPECT_EQ(data().count("\r\n"), 2) << "the lines stay written";
    EXPECT_EQ(test::liveSdkObjects(factory), 0);
}

// The journal turned into something no update can open in the middle of a
// read (another program put a folder there): the run says what the journal
// shows of the terminal from then on, and what the next run makes of it, not
// that lines may be written again (the journal still holds where they began).
TEST_F(ControlFrameTest, AJournalLostMidReadIsToldAsItStands) {
    twoM1Records();
    const QString journal = dir.filePath(JournalFileName);
    host.stopWhen = [&] {
        if (host.log.size() == 1 && QFileInfo(journal).isFile()) {
            QFile::remove(journal);
            QDir().mkdir(journal);
        }
        return false;
    };
    runTransfer(host);
    EXPECT_EQ(host.status(0), "Ok.");
    EXPECT_EQ(data().count('\n'), 2);
    const std::string reason = host.details[0].toStdString();
    EXPECT_THAT(reason, ::testing::HasSubstr("yarım aktarım günlüğü yazılamadı (" + journal.toStdString() +
                                             " açılamadı: normal bir dosya değil (klasör))"));
    EXPECT_THAT(reason, ::testing::HasSubstr(journal.toStdString() +
                                             " bu terminali 'yaziliyor' aşamasında gösteriyor, bir sonraki "
                                             "çalışma onu devre dışı kalmış sanabilir"));
    EXPECT_THAT(reason, ::testing::Not(::testing::HasSubstr("yeniden yazılabilir")));
}

// Two ways a terminal could lose records it never handed out: a stop asked
// after the last line, and a read of all records that ends short of the count
// the terminal gave (a failed fetch looks like the end of the records).
TEST_F(ControlFrameTest, NoClearAfterAStopOrAShortReadOfAllRecords) {
    twoM1Records();
    host.del = true;
    // The stop comes while the fetch that ends the read is under way.
    host.stopWhen = [&] { return std::count(events.begin(), events.end(), M1Fetch) >= 3; };
    runTransfer(host);
    EXPECT_EQ(std::count(events.begin(), events.end(), "ClearRecordStore(1)"), 0);
    EXPECT_EQ(host.status(0), "Fail.");
    EXPECT_NE(host.details[0].indexOf("durduruldu"), -1) << host.details[0].toStdString();

    events.clear();
    host.stopWhen = nullptr;
    twoM1Records();
    factory.script.count = 5;
    host.fresh = false;
    host.all = true;
    runTransfer(host);
    EXPECT_EQ(std::count(events.begin(), events.end(), "ClearRecordStore(1)"), 0);
    EXPECT_EQ(host.status(0), "Ok.");
    EXPECT_NE(host.details[0].indexOf("5 kayıt bildirdi, 2 kayıt geldi"), -1)
        << host.details[0].toStdString();
}

// The terminal's own copy goes only when both record files, and the folders of
// files this run created, are on disk: a power cut after the clear must not
// take the lines with it.
TEST_F(ControlFrameTest, RecordFilesReachTheDiskBeforeTheTerminalIsCleared) {
    test::SyncProbe probe(events);
    twoM1Records();
    host.del = true;
    host.bfolder = dir.path() + "/yedek/";
    ASSERT_TRUE(QDir(dir.path()).mkdir("yedek"));
    runTransfer(host);
    const auto lastFetch = std::find(events.rbegin(), events.rend(), M1Fetch).base();
    const auto clear = std::find(events.begin(), events.end(), "ClearRecordStore(1)");
    ASSERT_NE(clear, events.end());
    ASSERT_LT(lastFetch - events.begin(), clear - events.begin());
    // The journal says the read is complete only once both files are on disk.
    EXPECT_EQ(
        Events(lastFetch, clear),
        (Events{"fdatasync(data.txt)", "fsync(" + QDir(dir.path()).dirName().toStdString() + ")",
                "fdatasync(backup.txt)", "fsync(yedek)", "fdatasync(" + std::string(JournalFileName) + ")"}));
    EXPECT_EQ(host.status(0), "Ok.");
}

// A terminal left disabled by a connection that is gone is enabled again over
// a new connection, for every model; when that fails too, the log and the
// reason say it may still be disabled.
struct ReenableCase {
    const char* model;
    std::string enable;                 // the enable call
    std::vector<std::string> reconnect; // the calls that open the connection again
    int enablesBeforeStatus;            // M2 and Quorvex enable at once when no record came
};
void PrintTo(const ReenableCase& c, std::ostream* os) {
    *os << c.model;
}

class ControlFrameReenableTest : public ControlFrameTest, public ::testing::WithParamInterface<ReenableCase> {
protected:
    void SetUp() override {
        ControlFrameTest::SetUp();
        model(GetParam().model);
        host.table[0].siraNo = 1;
        factory.script.count = 1;
        factory.script.records = {{1, 4711, 1, 1, 2021, 11, 10, 8, 5, 7}};
        factory.script.failureText = "terminal bağlantıyı kapattı";
        host.del = true;
    }
    // The calls after the status write.
    Events afterStatus(const std::string& status) const {
        const auto it = std::find(events.begin(), events.end(), "status(" + status + ")");
        return it == events.end() ? Events{} : Events(it + 1, events.end());
    }
};

TEST_P(ControlFrameReenableTest, FailedReadWithTheConnectionGoneReconnectsAndEnables) {
    const ReenableCase& c = GetParam();
    factory.script.results["StartNewRecordRead"] = false;
    factory.script.records.clear(); // the cut read delivers nothing
    // Every enable over the lost connection fails.
    factory.script.failCalls[c.enable] = 1 + c.enablesBeforeStatus;
    runTransfer(host);
    Events tail{c.enable, "CloseConnection()"};
    tail.insert(tail.end(), c.reconnect.begin(), c.reconnect.end());
    tail.insert(tail.end(), {c.enable, "CloseConnection()"});
    EXPECT_EQ(afterStatus("Fail."), tail);
    EXPECT_EQ(host.details[0], "okuma başlatma başarısız: terminal bağlantıyı kapattı");
    EXPECT_TRUE(host.log.empty()) << host.log.front();
    EXPECT_EQ(test::liveSdkObjects(factory), 0);
}

TEST_P(ControlFrameReenableTest, ReconnectThatFailsTooSaysTheTerminalMayBeDisabled) {
    const ReenableCase& c = GetParam();
    factory.script.results["StartNewRecordRead"] = false;
    factory.script.records.clear();
    factory.script.failCalls[c.enable] = 2 + c.enablesBeforeStatus;
    runTransfer(host);
    const std::string warning = "terminal devre dışı kalmış olabilir (terminali etkinleştirme başarısız: "
                                "terminal bağlantıyı kapattı)";
    EXPECT_EQ(host.log, std::vector<std::string>{"Terminal : 127.0.0.1:4370, Hata : " + warning});
    EXPECT_EQ(host.details[0].toStdString(),
              "okuma başlatma başarısız: terminal bağlantıyı kapattı; " + warning);
    EXPECT_EQ(host.status(0), "Fail.");
}

TEST_P(ControlFrameReenableTest, SuccessWhoseEnableFailsIsEnabledOverANewConnection) {
    const ReenableCase& c = GetParam();
    factory.script.failCalls[c.enable] = 1;
    runTransfer(host);
    EXPECT_EQ(host.status(0), "Ok.");
    const Events after = afterStatus("Ok.");
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[after.size() - 2], c.enable) << "enabled again after reconnecting";
    EXPECT_EQ(std::count(after.begin(), after.end(), c.enable), 2);
    EXPECT_EQ(host.details[0], "");
    EXPECT_EQ(data().count("\r\n"), 1);
}

TEST_P(ControlFrameReenableTest, TerminalNeverDisabledIsNotReconnected) {
    const ReenableCase& c = GetParam();
    factory.script.failCalls[c.reconnect.front()] = 1; // the connection itself fails
    runTransfer(host);
    EXPECT_EQ(afterStatus("Fail."), Events{"CloseConnection()"});
    EXPECT_TRUE(host.details[0].startsWith("bağlantı başarısız")) << host.details[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Models, ControlFrameReenableTest,
    ::testing::Values(
        ReenableCase{"M1 (SBXPC)", "SetTerminalEnabled(1,1)", {"ConnectNetwork(1,&127.0.0.1,4370,55)"}, 0},
        ReenableCase{"M2 (SB100DSP)",
                     "SetTerminalEnabled(1,1)",
                     {"ConnectNetwork(&127.0.0.1,4370,55)", "SelectDevice(1)"},
                     1},
        ReenableCase{"Quorvex",
                     "SetTerminalEnabled(1,1)",
                     {"ConnectNetwork(&127.0.0.1,4370,55)", "SelectDevice(1)"},
                     1},
        ReenableCase{"Nideka X 659 U",
                     "SetTerminalEnabled(1,1)",
                     {"ConnectNetwork(127.0.0.1,4370,55)", "SelectDevice(1,3,38400)"},
                     0}),
    [](const auto& p) {
        return std::string(p.param.model).substr(0, 2) == "M1"   ? std::string("M1")
               : std::string(p.param.model).substr(0, 2) == "M2" ? std::string("M2")
               : std::string(p.param.model) == "Quorvex"         ? std::string("Quorvex")
                                                                 : std::string("Nideka");
    });

// The reason beside "Fail." names the step and carries the control's or the
// system's own text.
TEST_F(ControlFrameTest, ReasonNamesTheFailedStep) {
    const struct {
        const char* name;
        std::function<void(ControlFrameTest&)> setUp;
        std::string reason;
    } cases[] = {
        {"connection", [](ControlFrameTest& t) { t.factory.script.results["ConnectNetwork"] = false; },
         "bağlantı başarısız: reddedildi"},
        {"clock", [](ControlFrameTest& t) { t.factory.script.results["SyncTerminalClock"] = false; },
         "saat ayarı başarısız: reddedildi"},
        {"count", [](ControlFrameTest& t) { t.factory.script.results["ReadStatusValue"] = false; },
         "kayıt sayısı okuma başarısız: reddedildi"},
        {"clear", [](ControlFrameTest& t) { t.factory.script.results["ClearRecordStore"] = false; },
         "kayıt silme başarısız: reddedildi"},
        {"read", [](ControlFrameTest& t) { t.factory.script.throwOnFetch = 1; },
         "okuma sırasında bağlantı koptu"},
        {"control", [](ControlFrameTest& t) { t.factory.unregistered = true; },
         "denetim oluşturulamadı: Sınıf kayıtlı değil: {2894E36D-6941-48E0-ABF9-0D38241884FB}"},
        {"stop", [](ControlFrameTest& t) { t.host.stopAfterLines = 1; },
         "aktarım durduruldu; kalan kayıtlar terminalde"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins afresh: a read an earlier case cut short would be
        // matched against what it wrote.
        QFile::remove(dir.filePath(JournalFileName));
        events.clear();
        host.details.clear();
        host.stopAfterLines = 0;
        host.log.clear();
        factory.script = {};
        factory.unregistered = false;
        twoM1Records();
        factory.script.failureText = "reddedildi";
        host.del = true;
        c.setUp(*this);
        runTransfer(host);
        EXPECT_EQ(host.status(0), "Fail.");
        EXPECT_EQ(host.details[0].toStdString(), c.reason);
    }
}

// A stop request ends the read at a record boundary: the record in hand is
// written, no further fetch is made, nothing is cleared, the terminal is
// enabled, and the next terminal is not started.
TEST_F(ControlFrameTest, StopRequestEndsAtARecordBoundary) {
    twoM1Records();
    host.table.push_back(host.table[0]);
    host.del = true;
    host.stopAfterLines = 1;
    runTransfer(host);
    EXPECT_EQ(prefixUntil(M1Fetch).size() + 1, prefixUntil("status(Fail.)").size())
        << "one fetch, then the status";
    EXPECT_EQ(data(), "007,004711,07,2021/11/10,08:05:07\r\n");
    for (const auto& e : events)
        EXPECT_EQ(e.find("ClearRecordStore"), std::string::npos);
    EXPECT_EQ(events[events.size() - 2], "SetTerminalEnabled(1,1)");
    EXPECT_EQ(host.rows, std::vector<int>{1}) << "the second terminal was not started";
}

TEST_F(ControlFrameTest, CountZeroReadsNothingAndStillSucceeds) {
    factory.script.count = 0;
    host.del = true;
    runTransfer(host);
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(1,&127.0.0.1,4370,55)", "SyncTerminalClock(1)",
                                    "SetTerminalEnabled(1,0)", "ReadStatusValue(1,6,&)", "pump",
                                    "status(Ok.)", "SetTerminalEnabled(1,1)", "CloseConnection()"));
    EXPECT_EQ(data(), "<missing>") << "no file is touched";
}

TEST_F(ControlFrameTest, NoReadModeReadsAndClearsNothing) {
    twoM1Records();
    host.fresh = false;
    host.all = false;
    host.del = true;
    runTransfer(host);
    EXPECT_EQ(prefixUntil("status(Ok.)").back(), "status(Ok.)");
    for (const auto& e : events) {
        EXPECT_EQ(e.find("Fetch"), std::string::npos) << e;
        EXPECT_EQ(e.find("Clear"), std::string::npos) << e;
    }
}

TEST_F(ControlFrameTest, ExceptionInTheLoopLogsTheErrorLineKeepsEarlierLinesAndClearsNothing) {
    twoM1Records();
    factory.script.records.push_back({1, 99, 1, 1, 2021, 11, 10, 18, 0, 0});
    factory.script.throwOnFetch = 2;
    host.del = true;
    runTransfer(host);
    EXPECT_EQ(host.log.back(), "Terminal : 127.0.0.1:4370, Hata : okuma sırasında bağlantı koptu");
    EXPECT_EQ(data().count("\r\n"), 2);
    EXPECT_EQ(host.status(0), "Fail.");
    for (const auto& e : events)
        EXPECT_EQ(e.find("ClearRecordStore"), std::string::npos);
    EXPECT_EQ(test::liveSdkObjects(factory), 0);
}

// Error lines reach the host through their own call, record lines through
// theirs, whatever either begins with.
TEST_F(ControlFrameTest, ErrorLinesComeThroughTheirOwnCall) {
    twoM1Records();
    factory.script.throwOnFetch = 2;
    runTransfer(host);
    EXPECT_EQ(host.errorLines,
              std::vector<std::string>{"Terminal : 127.0.0.1:4370, Hata : okuma sırasında bağlantı koptu"});
    EXPECT_EQ(host.log, (std::vector<std::string>{
                            "007,004711,07,2021/11/10,08:05:07", "007,000012,07,2021/11/10,17:30:00",
                            "Terminal : 127.0.0.1:4370, Hata : okuma sırasında bağlantı koptu"}));
}

// Each terminal ends with one result: "Ok." without a reason is ok, "Ok." with
// one a warning, "Fail." a failure, each with the texts the window shows.
TEST_F(ControlFrameTest, EachTerminalEndsWithOneResult) {
    twoM1Records();
    runTransfer(host);
    ASSERT_EQ(host.results.count(0), 1u);
    EXPECT_EQ(host.results[0].outcome, Outcome::Ok);
    EXPECT_EQ(host.results[0].statusText, "Ok.");
    EXPECT_EQ(host.results[0].reason, "");

    twoM1Records();
    factory.script.count = 5;
    host.fresh = false;
    host.all = true;
    host.del = true;
    runTransfer(host);
    EXPECT_EQ(host.results[0].outcome, Outcome::Warning);
    EXPECT_EQ(host.results[0].statusText, "Ok.");
    EXPECT_NE(host.results[0].reason.indexOf("5 kayıt bildirdi, 2 kayıt geldi"), -1);

    twoM1Records();
    factory.script.results["ClearRecordStore"] = false;
    runTransfer(host);
    EXPECT_EQ(host.results[0].outcome, Outcome::Failed);
    EXPECT_EQ(host.results[0].statusText, "Fail.");
    EXPECT_EQ(host.results[0].reason, host.details[0]);
    EXPECT_NE(host.results[0].reason, "");
}

TEST_F(ControlFrameTest, UnopenableFileFailsTheTerminalWithoutStoppingTheRun) {
    twoM1Records();
    host.table.push_back(host.table[0]);
    host.table[1].siraNo = 8;
    // A folder that is a file: no path check refuses it, the open does.
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    host.folder = dir.path() + "/plain/";
    host.del = true;
    runTransfer(host);
    EXPECT_EQ(host.status(0), "Fail.");
    EXPECT_EQ(host.status(1), "Fail.");
    EXPECT_EQ(host.rows, (std::vector<int>{1, 2}));
    EXPECT_EQ(factory.created, 2);
}

// A data or backup path that names a device, a FIFO or a folder: the run is
// refused before any terminal is reached (/dev/null would swallow every line,
// and the terminal would be cleared of its records), naming the file and why.
TEST_F(ControlFrameTest, RecordFileThatIsNoFileTouchesNoTerminal) {
    twoM1Records();
    host.table.push_back(host.table[0]);
    host.del = true;
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const struct {
        bool backup;
        QString folder, file;
        std::string why;
    } cases[] = {
        {false, "/dev/", "null", "veri dosyası /dev/null: normal bir dosya değil (karakter aygıtı)"},
        {true, "/dev/", "zero", "yedek dosyası /dev/zero: normal bir dosya değil (karakter aygıtı)"},
        {true, dir.path() + "/", "folder", "normal bir dosya değil (klasör)"},
        {false, dir.path() + "/missing/", "data.txt",
         "veri dosyası " + dir.path().toStdString() + "/missing/data.txt: klasörü " +
             dir.path().toStdString() + "/missing yok"},
        {true, dir.path() + "/gone/", "backup.txt",
         "yedek dosyası " + dir.path().toStdString() + "/gone/backup.txt: klasörü " +
             dir.path().toStdString() + "/gone yok"},
    };
    // The last row collects nothing: the rows before it still do.
    host.table.push_back(TReader{9, "127.0.0.1", 1, 1, 0, "FaceID HanVon"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        events.clear();
        host.rows.clear();
        host.statuses.clear();
        (c.backup ? host.bfolder : host.folder) = c.folder;
        (c.backup ? host.bfile : host.file) = c.file;
        try {
            runTransfer(host);
            ADD_FAILURE() << "the run went on";
        } catch (const IoError& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr(c.why));
            EXPECT_THAT(e.what(), ::testing::HasSubstr("hiçbir terminale dokunulmadı"));
        }
        EXPECT_TRUE(events.empty()) << events.front();
        EXPECT_TRUE(host.rows.empty());
        EXPECT_TRUE(host.statuses.empty());
        host.folder = host.bfolder = dir.path() + "/";
        host.file = "data.txt";
        host.bfile = "backup.txt";
    }
    EXPECT_EQ(factory.created, 0);
    // A table in which no terminal collects touches no file either: nothing
    // to refuse.
    host.folder = "/dev/";
    host.file = "null";
    host.table = {TReader{1, "127.0.0.1", 1, 1, 0, "FaceID HanVon"}};
    EXPECT_NO_THROW(runTransfer(host));
}

// A backup file that refuses a line (its own disk full) while the data file
// took it: the data file keeps it (the terminal may count it as delivered),
// and the reason and the counts say which file holds how many.
TEST_F(ControlFrameTest, BackupRefusingALineSaysWhichFileHoldsWhat) {
    twoM1Records();
    host.del = true;
    {
        test::WriteFault full("/backup.txt", test::WriteFault::Action::Fail, 2);
        runTransfer(host);
    }
    EXPECT_EQ(host.status(0), "Fail.");
    EXPECT_THAT(host.details[0].toStdString(), ::testing::HasSubstr("veri dosyasında 2, yedekte 1 satır"));
    EXPECT_EQ(host.fileLines[0], (std::pair<std::size_t, std::size_t>{2, 1}));
    EXPECT_EQ(data().count("\r\n"), 2);
    EXPECT_EQ(std::count(events.begin(), events.end(), "ClearRecordStore(1)"), 0);
}

// What the open mended at the files' ends (a run killed inside a line) is said
// beside the status, which stays "Ok.".
TEST_F(ControlFrameTest, MendedFilesAreReportedBesideTheStatus) {
    twoM1Records();
    const QByteArray history = "001,000001,01,2021/11/10,08:05:00\r\n001,000002,01,2021/11/10,08:06:00\r\n";
    for (const auto& [name, text] :
         {std::pair{"data.txt", history + "001,000014,"}, std::pair{"backup.txt", history}}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    runTransfer(host);
    EXPECT_EQ(host.status(0), "Ok.");
    EXPECT_THAT(
        host.details[0].toStdString(),
        ::testing::HasSubstr("data.txt: yarım kalan son satırı '001,000014,' hiçbir dosyada tam olmadığı "
                             "için kesildi"));
    QFile b(dir.filePath("backup.txt"));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(data(), b.readAll());
    EXPECT_EQ(data(), history + "007,004711,07,2021/11/10,08:05:07\r\n007,000012,07,2021/11/10,17:30:00\r\n");
    EXPECT_EQ(host.fileLines[0], (std::pair<std::size_t, std::size_t>{2, 2}));
}

TEST_F(ControlFrameTest, UnregisteredControlFailsAndLeavesTheSlotEmpty) {
    factory.unregistered = true;
    runTransfer(host);
    EXPECT_EQ(host.status(0), "Fail.");
    EXPECT_THAT(events, ElementsAre("status(Fail.)"));
    EXPECT_EQ(test::liveSdkObjects(factory), 0);
}

TEST_F(ControlFrameTest, UnknownModelsAreSkippedWithTheirStatusKept) {
    host.table = {TReader{1, "127.0.0.1", 1, 1, 0, "FaceID HanVon"},
                  TReader{2, "127.0.0.1", 1, 1, 0, "m1 (sbxpc)"}, TReader{3, "127.0.0.1", 1, 1, 0, ""}};
    host.statuses[1] = "önceki";
    runTransfer(host);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(host.status(1), "önceki");
    EXPECT_EQ(host.rows, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(host.log.empty());
}

TEST_F(ControlFrameTest, EmptyTableDoesNothing) {
    host.table.clear();
    runTransfer(host);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(host.rows.empty());
}

TEST_F(ControlFrameTest, TwoTerminalsAppendInTableOrder) {
    twoM1Records();
    host.table.push_back(TReader{8, "127.0.0.2", 4371, 2, 0, "M1 (SBXPC)"});
    runTransfer(host);
    // The fake delivers its records once per control instance.
    EXPECT_EQ(data(), "007,004711,07,2021/11/10,08:05:07\r\n007,000012,07,2021/11/10,17:30:00\r\n"
                      "008,004711,08,2021/11/10,08:05:07\r\n008,000012,08,2021/11/10,17:30:00\r\n");
}

// The count the connection steps read reaches the host before the first record
// line, so that it can show the records against it; a chain that failed gives
// no count.
struct CountCase {
    const char* name;
    const char* model;
    const char* failing; // a call that answers failure, or none
    bool all;
    std::map<int, std::pair<std::int64_t, std::size_t>> expected; // count, log lines then
};
void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.name;
}

class ControlFrameCountTest : public ControlFrameTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(ControlFrameCountTest, TheCountReachesTheHostBeforeAnyRecord) {
    const CountCase& c = GetParam();
    model(c.model);
    factory.script.count = 2;
    factory.script.records = {{1, 4711, 1, 0, 2021, 11, 10, 8, 5, 7}, {1, 12, 1, 1, 2021, 11, 10, 17, 30, 0}};
    if (*c.failing != '\0')
        factory.script.results[c.failing] = false;
    host.all = c.all;
    host.fresh = !c.all;
    runTransfer(host);
    EXPECT_EQ(host.countsRead, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ControlFrameCountTest,
    ::testing::Values(CountCase{"m1", "M1 (SBXPC)", "", false, {{0, {2, 0}}}},
                      CountCase{"m1All", "M1 (SBXPC)", "", true, {{0, {2, 0}}}},
                      CountCase{"m2", "M2 (SB100DSP)", "", false, {{0, {2, 0}}}},
                      CountCase{"quorvex", "Quorvex", "", true, {{0, {2, 0}}}},
                      CountCase{"nideka", "Nideka X 659 U", "", false, {{0, {2, 0}}}},
                      CountCase{"notConnected", "M1 (SBXPC)", "ConnectNetwork", false, {}},
                      CountCase{"countRefused", "M1 (SBXPC)", "ReadStatusValue", true, {}}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace yoklama

namespace yoklama {
namespace {

// A read stopped after any number of lines, then run again into the same files:
// every record is in each file once, two equal punches in a row included (the
// files held the first of them once, so the second is written), and the reason
// says how many were there already. In both read modes, with the terminal's
// records handed out again from the start as a terminal does whose mark did
// not move.
TEST_F(ControlFrameTest, StoppedReadRunAgainWritesEveryRecordOnce) {
    const std::vector<std::vector<std::int32_t>> records = {{1, 4711, 1, 0, 2021, 11, 10, 8, 5, 7},
                                                            {1, 4711, 1, 0, 2021, 11, 10, 8, 5, 7},
                                                            {1, 12, 1, 1, 2021, 11, 10, 17, 30, 0},
                                                            {1, 13, 1, 1, 2021, 11, 10, 17, 31, 0}};
    const QByteArray all = "007,004711,07,2021/11/10,08:05:07\r\n007,004711,07,2021/11/10,08:05:07\r\n"
                           "007,000012,07,2021/11/10,17:30:00\r\n007,000013,07,2021/11/10,17:31:00\r\n";
    const auto backup = [this] {
        QFile f(dir.filePath("backup.txt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    for (const bool allMode : {false, true}) {
        for (std::size_t stopAt = 1; stopAt <= records.size(); ++stopAt) {
            SCOPED_TRACE((allMode ? "all, stop after " : "new, stop after ") + std::to_string(stopAt));
            for (const char* name : {"data.txt", "backup.txt", JournalFileName})
                QFile::remove(dir.filePath(name));
            host.all = allMode;
            host.fresh = !allMode;
            factory.script = {};
            factory.script.count = static_cast<std::int32_t>(records.size());
            factory.script.records = records;
            host.details.clear();
            host.log.clear();
            host.stopAfterLines = stopAt;
            runTransfer(host);
            ASSERT_EQ(host.status(0), "Fail.");
            ASSERT_EQ(data().count("\r\n"), static_cast<qsizetype>(stopAt));

            factory.script.records = records;
            host.stopAfterLines = 0;
            host.details.clear();
            host.log.clear();
            runTransfer(host);
            EXPECT_EQ(host.status(0), "Ok.");
            EXPECT_EQ(data(), all);
            EXPECT_EQ(backup(), all);
            EXPECT_EQ(host.log.size(), records.size() - stopAt) << "only the lines written now are logged";
            EXPECT_NE(
                host.details[0].indexOf(QStringLiteral("önceki yarım aktarımın %1 kaydı zaten dosyalardaydı; "
                                                       "yeniden yazılmadı")
                                            .arg(stopAt)),
                -1)
                << host.details[0].toStdString();
            JournalContent journal;
            ASSERT_EQ(JournalFile::read(toPath(dir.filePath(JournalFileName)), journal),
                      JournalFile::State::Read);
            EXPECT_TRUE(journal.entries.empty()) << "the read ended: its entry went";
        }
    }
}

// Records that differ from what the stopped read wrote (the terminal was
// cleared and punched again, or its mark moved) are all written: a record is
// left out only where it is the same line in the same place.
TEST_F(ControlFrameTest, DifferentRecordsAfterAStoppedReadAreAllWritten) {
    twoM1Records();
    host.stopAfterLines = 1;
    runTransfer(host);
    ASSERT_EQ(data(), "007,004711,07,2021/11/10,08:05:07\r\n");
    factory.script.records = {{1, 12, 1, 1, 2021, 11, 10, 17, 30, 0}, {1, 4711, 1, 0, 2021, 11, 10, 8, 5, 7}};
    host.stopAfterLines = 0;
    host.details.clear();
    runTransfer(host);
    EXPECT_EQ(host.status(0), "Ok.");
    EXPECT_EQ(data(), "007,004711,07,2021/11/10,08:05:07\r\n007,000012,07,2021/11/10,17:30:00\r\n"
                      "007,004711,07,2021/11/10,08:05:07\r\n");
    EXPECT_NE(host.details[0].indexOf("hiçbirini yeniden vermedi"), -1) << host.details[0].toStdString();
}

} // namespace
} // namespace yoklama
