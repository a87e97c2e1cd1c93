#include "collect/FingerKeeperFrame.h"
#include "collect/ReadJournal.h"
#include "platform/Errors.h"
#include "platform/OleDateTime.h"
#include "support/FakeWindow.h"
#include "support/RecordingControl.h"
#include "support/SyncProbe.h"
#include "support/WriteFault.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <sys/stat.h>
#include <utility>

namespace yoklama {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Events = std::vector<std::string>;

const std::string Connecting = "status( Bağlanıyor...)";
const std::string Copying = "status( Kayıtlar AKTARILIYOR.)";
const std::string NoRecords = "status( Aktarılacak Kayıt YOK.)";
const std::string Clearing = "status( Kayıtlar SİLİNİYOR.)";
const std::string Copied = "status( Kayıtlar AKTARILDI.)";
const std::string NoConnection = "status( Bağlantı YOK.)";

double at(int y, int mo, int d, int h, int mi, int s) {
    return platform::toOleDate(platform::DateTimeParts{y, mo, d, h, mi, s, 0});
}

// The library side as the frame sees it: every step logged into the host's
// event list, results scripted by step name.
class FakeSteps : public FingerKeeperSteps {
public:
    explicit FakeSteps(Events& events) : m_events(events) {}

    std::map<std::string, bool> results; // missing: success
    std::int32_t count = 2;
    std::vector<FingerKeeperFetch> records;
    bool loads = true;
    bool createThrows = false;
    bool instance = false;
    std::function<void()> beforeFetch; // runs at every fetch, before it

    bool create() override {
        m_events.emplace_back("create");
        if (createThrows)
            throw std::bad_alloc();
        instance = true;
        return loads;
    }
    bool hasInstance() const override { return instance; }
    bool connect() override { return call("connect"); }
    bool disable() override {
        m_disableTried = instance;
        return call("disable");
    }
    bool setClockToNow() override { return call("setClock"); }
    bool recordCount(std::int32_t& c) override {
        const bool ok = call("count");
        if (ok)
            c = count;
        return ok;
    }
    bool beginRead(bool newOnly) override {
        m_next = 0;
        m_reading = call(newOnly ? "beginRead(1)" : "beginRead(0)");
        return m_reading;
    }
    bool readNext(FingerKeeperFetch& f) override {
        if (!instance)
            return false;
        if (beforeFetch)
            beforeFetch();
        m_events.emplace_back("readNext");
        if (!m_reading || m_next >= records.size())
            return false;
        f = records[m_next++];
        return true;
    }
    std::string endText;
    std::string endOfReadText() const override { return endText; }
    bool clearRecords() override { return call("clear"); }
    bool enableDevice() override { return call("enable"); }
    bool disableTried() const override { return m_disableTried; }
    std::string failure() const override { return m_failed.empty() ? "" : m_failed + " başarısız"; }
    bool reconnectAndEnable() override { return call("reconnectAndEnable"); }
    void disconnectAndFree() override {
        m_events.emplace_back("disconnectAndFree");
        instance = false;
    }

private:
    bool call(const std::string& name) {
        if (!instance)
            return false;
        m_events.push_back(name);
        const auto it = results.find(name);
        const bool ok = it == results.end() || it->second;
        if (!ok)
            m_failed = name;
        return ok;
    }
    Events& m_events;
    bool m_disableTried = false;
    bool m_reading = false;
    std::size_t m_next = 0;
    std::string m_failed;
};

class FingerKeeperFrameTest : public ::testing::Test {
public:
    Events events;
    test::RecordingFactory factory{events};
    test::FakeWindow host{factory, events};
    FakeSteps steps{events};
    QTemporaryDir dir;

    void SetUp() override {
        host.folder = dir.path() + "/";
        host.bfolder = dir.path() + "/";
        host.table = {TReader{7, "127.0.0.1", 5005, 3, 0, "Finger Keeper 01"}};
        steps.records = {{4711, 2, 1, at(2021, 3, 5, 8, 7, 9)}, {12, 15, 0, at(2021, 11, 10, 17, 30, 0)}};
    }
    void run() { runFingerKeeperFrame(host, 0, steps); }
    QByteArray file(const char* name) const {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    std::string detail() const { return host.details.count(0) ? host.details.at(0).toStdString() : "<none>"; }
};

// The frame's cells: {read mode × count × delete box × failing step} → the
// steps, pumps and status texts in order, the bytes of both files, the reason
// and the outcome. Lines follow the regional date separator ("." here). Both
// files are opened before the first fetch of the all-records box and created
// even when nothing follows; " Aktarılacak Kayıt YOK." then stands, and nothing
// is cleared. A failing connection step ends the chain: the terminal was never
// read, so it shows " Aktarılacak Kayıt YOK." with the reason, and it is put
// back into operation. The all-records box reads even when a connection step
// failed (the wrapper connects again on demand), but the terminal's copy is
// kept: its own steps did not all succeed. A read that cannot begin (a
// connection cut before the bulk answer) reads and clears nothing.
enum class Mode { New, All };

struct Cell {
    const char* name;
    Mode mode;
    std::int32_t count; // records the terminal holds (and says it holds)
    bool del;
    const char* failing; // the step that answers failure, or none
    Events expected;
    QByteArray bytes; // of the data file and of the backup file
    std::string reason;
    Outcome outcome;
};
void PrintTo(const Cell& c, std::ostream* os) {
    *os << c.name;
}

class FingerKeeperCellTest : public FingerKeeperFrameTest, public ::testing::WithParamInterface<Cell> {};

TEST_P(FingerKeeperCellTest, StepsBytesAndResult) {
    const Cell& c = GetParam();
    host.regional.date = ".";
    host.fresh = c.mode == Mode::New;
    host.all = c.mode == Mode::All;
    host.del = c.del;
    steps.count = c.count;
    if (c.count == 0)
        steps.records.clear();
    if (c.failing != nullptr)
        steps.results[c.failing] = false;
    run();
    EXPECT_THAT(events, ::testing::ElementsAreArray(c.expected));
    EXPECT_EQ(file("data.txt"), c.bytes);
    EXPECT_EQ(file("backup.txt"), c.bytes);
    EXPECT_EQ(host.log.size(), static_cast<std::size_t>(c.bytes.count("\r\n"))) << "every line in the log";
    EXPECT_EQ(detail(), c.reason);
    ASSERT_EQ(host.results.count(0), 1u);
    EXPECT_EQ(host.results[0].outcome, c.outcome);
    EXPECT_EQ(host.results[0].statusText, host.status(0)) << "the result shows the text last shown";
}

const QByteArray Missing = "<missing>";
const QByteArray TwoLines = "007,0000004711,7,2021.03.05,08:07:09,2,1\r\n"
                            "007,0000000012,7,2021.11.10,17:30:00,15,0\r\n";
const Events Connected = {Connecting, "create", "connect", "disable", "pump", "setClock", "count"};

Events connectedThen(Events rest) {
    Events out = Connected;
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

const Cell Cells[] = {
    {"New_Two_Keep", Mode::New, 2, false, nullptr,
     connectedThen({"beginRead(1)", "readNext", Copying, "pump", "readNext", "readNext", Copied, "enable",
                    "disconnectAndFree"}),
     TwoLines, "", Outcome::Ok},
    {"New_Two_Delete", Mode::New, 2, true, nullptr,
     connectedThen({"beginRead(1)", "readNext", Copying, "pump", "readNext", "readNext", Clearing, "pump",
                    "clear", "pump", Copied, "enable", "disconnectAndFree"}),
     TwoLines, "", Outcome::Ok},
    {"All_Two_Keep", Mode::All, 2, false, nullptr,
     connectedThen({"beginRead(0)", "readNext", Copying, "pump", "readNext", "readNext", Copied, "enable",
                    "disconnectAndFree"}),
     TwoLines, "", Outcome::Ok},
    {"All_Two_Delete", Mode::All, 2, true, nullptr,
     connectedThen({"beginRead(0)", "readNext", Copying, "pump", "readNext", "readNext", Clearing, "pump",
                    "clear", "pump", Copied, "enable", "disconnectAndFree"}),
     TwoLines, "", Outcome::Ok},
    {"New_Zero_Keep", Mode::New, 0, false, nullptr, connectedThen({NoRecords, "enable", "disconnectAndFree"}),
     Missing, "", Outcome::NothingToDo},
    {"New_Zero_Delete", Mode::New, 0, true, nullptr,
     connectedThen({NoRecords, "enable", "disconnectAndFree"}), Missing, "", Outcome::NothingToDo},
    {"All_Zero_Keep", Mode::All, 0, false, nullptr,
     connectedThen({"beginRead(0)", "readNext", NoRecords, "enable", "disconnectAndFree"}), "", "",
     Outcome::NothingToDo},
    {"All_Zero_Delete", Mode::All, 0, true, nullptr,
     connectedThen({"beginRead(0)", "readNext", NoRecords, "enable", "disconnectAndFree"}), "", "",
     Outcome::NothingToDo},
    {"New_Two_Delete_ConnectFails",
     Mode::New,
     2,
     true,
     "connect",
     {Connecting, "create", "connect", NoRecords, "enable", "disconnectAndFree"},
     Missing,
     "connect başarısız",
     Outcome::Failed},
    {"New_Two_Delete_DisableFails",
     Mode::New,
     2,
     true,
     "disable",
     {Connecting, "create", "connect", "disable", NoRecords, "enable", "disconnectAndFree"},
     Missing,
     "disable başarısız",
     Outcome::Failed},
    {"New_Two_Delete_SetClockFails",
     Mode::New,
     2,
     true,
     "setClock",
     {Connecting, "create", "connect", "disable", "pump", "setClock", NoRecords, "enable",
      "disconnectAndFree"},
     Missing,
     "setClock başarısız",
     Outcome::Failed},
    {"New_Two_Delete_CountFails", Mode::New, 2, true, "count",
     connectedThen({NoRecords, "enable", "disconnectAndFree"}), Missing, "count başarısız", Outcome::Failed},
    {"New_Two_Delete_BeginReadFails", Mode::New, 2, true, "beginRead(1)",
     connectedThen({"beginRead(1)", "readNext", NoRecords, "enable", "disconnectAndFree"}), "",
     "beginRead(1) başarısız", Outcome::Failed},
    {"New_Two_Delete_ClearFails", Mode::New, 2, true, "clear",
     connectedThen({"beginRead(1)", "readNext", Copying, "pump", "readNext", "readNext", Clearing, "pump",
                    "clear", "pump", NoConnection, "enable", "disconnectAndFree"}),
     TwoLines, "clear başarısız", Outcome::Failed},
    {"All_Two_Delete_DisableFails",
     Mode::All,
     2,
     true,
     "disable",
     {Connecting, "create", "connect", "disable", "beginRead(0)", "readNext", Copying, "pump", "readNext",
      "readNext", Copied, "enable", "disconnectAndFree"},
     TwoLines,
     "bağlantı adımları başarısız olduğu için kayıtlar terminalden silinmedi (disable başarısız)",
     Outcome::Warning},
};

INSTANTIATE_TEST_SUITE_P(Cells, FingerKeeperCellTest, ::testing::ValuesIn(Cells),
                         [](const auto& p) { return std::string(p.param.name); });

// A record stamped exactly 2000-01-01 00:00:00 is read and left out; one a
// second later is written. The operator is told how many were left out, and
// that the terminal's copy went with the clear.
TEST_F(FingerKeeperFrameTest, RecordsStampedUpToTheYear2000AreLeftOutAndCounted) {
    steps.records = {{1, 0, 0, at(2000, 1, 1, 0, 0, 0)},
                     {2, 0, 0, at(2000, 1, 1, 0, 0, 1)},
                     {3, 0, 0, at(1999, 12, 31, 23, 59, 59)},
                     {4, 0, 0, 0.0}};
    host.del = true;
    run();
    EXPECT_EQ(file("data.txt"), "007,0000000002,7,2000/01/01,00:00:01,0,0\r\n");
    EXPECT_EQ(file("backup.txt"), "007,0000000002,7,2000/01/01,00:00:01,0,0\r\n");
    EXPECT_EQ(host.log, std::vector<std::string>{"007,0000000002,7,2000/01/01,00:00:01,0,0"});
    EXPECT_EQ(file("reddedilen.txt"), "007,0000000001,7,2000/01/01,00:00:00,0,0\r\n"
                                      "007,0000000003,7,1999/12/31,23:59:59,0,0\r\n"
                                      "007,0000000004,7,1899/12/30,00:00:00,0,0\r\n");
    EXPECT_EQ(host.skipped[0], 3u);
    EXPECT_EQ(host.status(0), " Kayıtlar AKTARILDI.");
    EXPECT_EQ(detail(), "2000-01-01 00:00:00 veya öncesine tarihli 3 kayıt dosyalara yazılmadı, " +
                            dir.filePath("reddedilen.txt").toStdString() +
                            " dosyasına yazıldı ve terminalden silindi");
}

// The records left out for their date are punches all the same: each one is in
// the rejected-records file before the next fetch, and on disk before the
// terminal's copy is cleared. A terminal without such records leaves no file.
TEST_F(FingerKeeperFrameTest, RejectedRecordsAreInTheirFileAndOnDiskBeforeTheClear) {
    test::SyncProbe probe(events);
    steps.records = {{1, 0, 0, at(1999, 6, 15, 12, 0, 0)},
                     {2, 0, 0, at(2021, 3, 5, 8, 7, 9)},
                     {3, 0, 0, at(1980, 1, 1, 0, 0, 0)}};
    steps.beforeFetch = [&] {
        const QByteArray f = file("reddedilen.txt");
        events.push_back("rejected=" +
                         (f == "<missing>" ? std::string("none") : std::to_string(f.count("\r\n"))));
    };
    host.del = true;
    run();
    Events order;
    for (const auto& e : events) {
        if (e.rfind("rejected=", 0) == 0 || e == "fdatasync(reddedilen.txt)" || e == "clear")
            order.push_back(e);
    }
    EXPECT_THAT(order, ElementsAre("rejected=none", "rejected=1", "rejected=1", "rejected=2",
                                   "fdatasync(reddedilen.txt)", "clear"));
    EXPECT_EQ(file("reddedilen.txt"), "007,0000000001,7,1999/06/15,12:00:00,0,0\r\n"
                                      "007,0000000003,7,1980/01/01,00:00:00,0,0\r\n");
    EXPECT_EQ(file("data.txt"), "007,0000000002,7,2021/03/05,08:07:09,0,0\r\n");
    EXPECT_EQ(host.status(0), " Kayıtlar AKTARILDI.");

    // Only records of this age open the file.
    ASSERT_TRUE(QFile::remove(dir.filePath("reddedilen.txt")));
    FakeSteps fresh(events);
    fresh.records = {{2, 0, 0, at(2021, 3, 5, 8, 7, 9)}};
    runFingerKeeperFrame(host, 0, fresh);
    EXPECT_EQ(file("reddedilen.txt"), "<missing>");
    EXPECT_EQ(host.status(0), " Kayıtlar AKTARILDI.");
}

// A rejected-records file that cannot take the records fails the terminal:
// nothing is cleared (the terminal keeps the only copy), the error line and the
// reason name the file, and the terminal is put back into operation.
TEST_F(FingerKeeperFrameTest, ARejectedRecordsFileThatCannotBeOpenedKeepsTheTerminalsCopy) {
    const struct {
        const char* name;
        std::function<bool(const QString&)> make;
    } cases[] = {
        {"folder", [](const QString& p) { return QDir().mkdir(p); }},
        {"fifo", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
    };
    const QString rejected = dir.filePath("reddedilen.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        host.log.clear();
        QFile::remove(dir.filePath("data.txt"));
        ASSERT_TRUE(c.make(rejected));
        FakeSteps fresh(events);
        fresh.records = {{2, 0, 0, at(2021, 3, 5, 8, 7, 9)},
                         {1, 0, 0, at(1999, 6, 15, 12, 0, 0)},
                         {3, 0, 0, at(2021, 3, 5, 9, 0, 0)}};
        host.del = true;
        runFingerKeeperFrame(host, 0, fresh);
        EXPECT_EQ(std::count(events.begin(), events.end(), "clear"), 0);
        EXPECT_EQ(host.status(0), " Bağlantı YOK.");
        EXPECT_THAT(detail(), HasSubstr(rejected.toStdString() + " açılamadı"));
        ASSERT_EQ(host.log.size(), 2u);
        EXPECT_THAT(host.log[1], HasSubstr("Terminal : 127.0.0.1:5005, Hata : " + rejected.toStdString()));
        EXPECT_EQ(file("data.txt"), "007,0000000002,7,2021/03/05,08:07:09,0,0\r\n");
        EXPECT_THAT(events,
                    ::testing::IsSupersetOf({std::string("enable"), std::string("disconnectAndFree")}));
        QFile::remove(rejected);
        QDir().rmdir(rejected);
    }
}

// A write that fails inside the loop is caught for this terminal: the error
// line, " Bağlantı YOK.", nothing cleared, and the run goes on.
TEST_F(FingerKeeperFrameTest, AWriteFailureInTheLoopEndsThisTerminalOnly) {
    host.del = true;
    {
        test::WriteFault full("/data.txt", test::WriteFault::Action::Fail);
        run();
    }
    EXPECT_EQ(host.status(0), " Bağlantı YOK.");
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_THAT(host.log[0], HasSubstr("Terminal : 127.0.0.1:5005, Hata : "));
    EXPECT_EQ(std::count(events.begin(), events.end(), "clear"), 0);
    EXPECT_EQ(events.back(), "disconnectAndFree");
}

// The files' ends mended at the open (an earlier run killed inside a line) are
// reported beside the terminal's status; the lines written are counted per
// file.
TEST_F(FingerKeeperFrameTest, MendedFilesAndLineCountsAreReported) {
    const QByteArray history = "001,0000000001,1,2021/03/05,08:07:09,2,1\r\n"
                               "001,0000000002,1,2021/03/05,08:08:09,2,1\r\n";
    for (const auto& [name, text] :
         {std::pair{"data.txt", history + "001,00000"}, std::pair{"backup.txt", history}}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    run();
    EXPECT_EQ(host.status(0), " Kayıtlar AKTARILDI.");
    EXPECT_THAT(
        detail(),
        HasSubstr("data.txt: yarım kalan son satırı '001,00000' hiçbir dosyada tam olmadığı için kesildi"));
    EXPECT_EQ(file("data.txt"), file("backup.txt"));
    EXPECT_TRUE(file("data.txt").startsWith(history + "007,"));
    EXPECT_EQ(host.fileLines[0], (std::pair<std::size_t, std::size_t>{2, 2}));
}

TEST_F(FingerKeeperFrameTest, ADateThatIsNoDateIsAnErrorOfThisTerminal) {
    steps.records = {{4711, 2, 1, std::numeric_limits<double>::quiet_NaN()}};
    run();
    EXPECT_EQ(host.status(0), " Bağlantı YOK.");
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_THAT(host.log[0], HasSubstr("tarihi geçersiz"));
}

// A file that cannot be opened ends the whole run, but only after the terminal
// is back in operation and released. No stage text outlives the run: the
// terminal ends with the failure text and the reason, whatever stage the error
// came at (the files opened before the first record, or a pump that raised in
// the middle of the copy).
TEST_F(FingerKeeperFrameTest, AnUnopenableFileEndsTheRunAfterTheTerminalIsReleased) {
    host.folder = dir.path() + "/missing/";
    EXPECT_THROW(run(), IoError);
    EXPECT_THAT(events, ElementsAre(Connecting, "create", "connect", "disable", "pump", "setClock", "count",
                                    "enable", "disconnectAndFree"));
    EXPECT_THAT(detail(), HasSubstr("missing"));
    EXPECT_EQ(host.status(0).toStdString(), " Bağlantı YOK.");
    EXPECT_EQ(host.results[0].outcome, Outcome::Failed);
}

TEST_F(FingerKeeperFrameTest, AnErrorAtAnyStageEndsWithTheFailureTextAndTheReason) {
    const struct {
        const char* name;
        const char* stage; // the status shown when the error came
        int pumps;         // the pump that raises
    } cases[] = {
        {"connecting", " Bağlanıyor...", 1},
        {"copying", " Kayıtlar AKTARILIYOR.", 2},
        {"clearing", " Kayıtlar SİLİNİYOR.", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        host.results.clear();
        host.del = true;
        int pumps = 0;
        QString shown;
        host.onPump = [&] {
            if (++pumps == c.pumps) {
                shown = host.status(0);
                throw IoError("pencere hatası");
            }
        };
        FakeSteps fresh(events);
        fresh.records = steps.records;
        EXPECT_THROW(runFingerKeeperFrame(host, 0, fresh), IoError);
        EXPECT_EQ(shown.toStdString(), c.stage);
        EXPECT_EQ(host.status(0).toStdString(), " Bağlantı YOK.");
        ASSERT_EQ(host.results.count(0), 1u);
        EXPECT_EQ(host.results[0].outcome, Outcome::Failed);
        EXPECT_EQ(host.results[0].statusText, host.status(0));
        EXPECT_THAT(detail(), HasSubstr("pencere hatası"));
        EXPECT_EQ(events.back(), "disconnectAndFree");
    }
}

TEST_F(FingerKeeperFrameTest, ATerminalLeftDisabledIsEnabledOverANewConnectionOrReported) {
    steps.results["enable"] = false;
    run();
    EXPECT_THAT(events, ElementsAre(Connecting, "create", "connect", "disable", "pump", "setClock", "count",
                                    "beginRead(1)", "readNext", Copying, "pump", "readNext", "readNext",
                                    Copied, "enable", "reconnectAndEnable", "disconnectAndFree"));
    EXPECT_EQ(detail(), "");

    events.clear();
    steps.results["reconnectAndEnable"] = false;
    run();
    EXPECT_THAT(detail(), HasSubstr("terminal devre dışı kalmış olabilir"));
}

// Without a wrapper (creation raised) no step reaches the library; with the
// all-records box both files are still opened and closed.
TEST_F(FingerKeeperFrameTest, NoWrapperMeansNoStepButTheFilesOfTheAllRecordsBox) {
    steps.createThrows = true;
    host.fresh = false;
    host.all = true;
    run();
    EXPECT_THAT(events, ElementsAre(Connecting, "create", NoRecords));
    EXPECT_EQ(file("data.txt"), "");
    EXPECT_THAT(detail(), HasSubstr("oluşturulamadı"));
}

TEST_F(FingerKeeperFrameTest, ALibraryThatDidNotLoadIsReleasedWithoutASingleStep) {
    steps.loads = false;
    run();
    EXPECT_THAT(events, ElementsAre(Connecting, "create", NoRecords, "enable", "disconnectAndFree"));
}

// The frame goes by the stage it is at, never by what the status cell shows:
// a cell written over while the frame pumps changes nothing it does.
TEST_F(FingerKeeperFrameTest, AStatusCellWrittenOverDuringAPumpChangesNothing) {
    host.del = true;
    host.onPump = [&] { host.statuses[0] = QString::fromUtf8(fkstatus::NoRecords); };
    run();
    EXPECT_EQ(std::count(events.begin(), events.end(), "clear"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), Copied), 1);
    EXPECT_EQ(host.results[0].outcome, Outcome::Ok);
    EXPECT_EQ(host.results[0].statusText.toStdString(), " Kayıtlar AKTARILDI.");
}

TEST_F(FingerKeeperFrameTest, AStopEndsTheLoopAtALineAndClearsNothing) {
    host.stopAfterLines = 1;
    host.del = true;
    run();
    EXPECT_EQ(host.status(0), " Bağlantı YOK.");
    EXPECT_EQ(file("data.txt").count("\r\n"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "clear"), 0);
}

// A stop asked while no line is written (the terminal holds only stamps of a
// lost clock, or the stop comes after the last line) must still keep the
// terminal's copy: the run ends with "stopped, the terminal was not cleared".
TEST_F(FingerKeeperFrameTest, AStopAskedWhileNoLineIsWrittenClearsNothing) {
    const struct {
        const char* name;
        std::vector<FingerKeeperFetch> records;
    } cases[] = {
        {"only old stamps", {{1, 0, 0, at(1999, 5, 5, 10, 0, 0)}, {2, 0, 0, at(2000, 1, 1, 0, 0, 0)}}},
        {"new then old stamps", {{3, 0, 0, at(2021, 5, 5, 10, 0, 0)}, {4, 0, 0, at(1999, 5, 5, 10, 0, 0)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        FakeSteps fresh(events);
        fresh.records = c.records;
        host.del = true;
        host.stopAsked = true;
        runFingerKeeperFrame(host, 0, fresh);
        EXPECT_EQ(std::count(events.begin(), events.end(), "clear"), 0);
        EXPECT_NE(host.status(0).toStdString(), " Kayıtlar AKTARILDI.");
    }
}

// With every record asked for, the terminal said how many it holds: a read
// that ends short of that number ended on a failed fetch, and clearing would
// throw away the records that never came.
TEST_F(FingerKeeperFrameTest, AnAllRecordsReadThatEndsShortOfTheCountClearsNothing) {
    steps.count = 5; // two of them come
    host.fresh = false;
    host.all = true;
    host.del = true;
    run();
    EXPECT_EQ(file("data.txt").count("\r\n"), 2);
    EXPECT_EQ(std::count(events.begin(), events.end(), "clear"), 0);
    EXPECT_NE(detail(), "");
}

} // namespace
} // namespace yoklama

namespace yoklama {
namespace {

TEST_F(FingerKeeperFrameTest, AnEndOfReadTheTerminalMayNotHaveHeardIsAWarning) {
    steps.endText = "FK_GetGeneralLogData sonucu -2";
    run();
    EXPECT_EQ(host.status(0), " Kayıtlar AKTARILDI.");
    EXPECT_THAT(detail(),
                HasSubstr("okumanın sonu terminale bildirilemedi (FK_GetGeneralLogData sonucu -2)"));
}

// The count the terminal gave reaches the host before the first record line;
// a connection step that failed gives none, even when the all-records box
// reads all the same.
TEST_F(FingerKeeperFrameTest, TheCountReachesTheHostBeforeAnyRecord) {
    steps.count = 5;
    run();
    EXPECT_EQ(host.countsRead, (std::map<int, std::pair<std::int64_t, std::size_t>>{{0, {5, 0}}}));
    EXPECT_EQ(host.log.size(), 2u);

    for (const char* failing : {"connect", "count"}) {
        host.countsRead.clear();
        host.log.clear();
        steps.results = {{failing, false}};
        host.all = true;
        host.fresh = false;
        run();
        EXPECT_TRUE(host.countsRead.empty()) << failing;
        EXPECT_EQ(host.log.size(), 2u) << failing << ": read all the same";
    }
}

} // namespace
} // namespace yoklama

namespace yoklama {
namespace {

// A Finger Keeper read stopped after any record, then run again into the same
// files: the record files and the rejected-records file each hold every one of
// their lines once, equal punches included, in both read modes.
TEST_F(FingerKeeperFrameTest, StoppedReadRunAgainDoublesNoLineInAnyFile) {
    const std::vector<FingerKeeperFetch> records = {
        {1, 0, 0, at(1999, 6, 15, 12, 0, 0)}, {2, 0, 0, at(2021, 3, 5, 8, 7, 9)},
        {1, 0, 0, at(1999, 6, 15, 12, 0, 0)}, {3, 0, 0, at(2021, 3, 5, 9, 0, 0)},
        {3, 0, 0, at(2021, 3, 5, 9, 0, 0)},   {4, 0, 0, at(1980, 1, 1, 0, 0, 0)}};
    const QByteArray lines =
        "007,0000000002,7,2021/03/05,08:07:09,0,0\r\n007,0000000003,7,2021/03/05,09:00:00,0,0\r\n"
        "007,0000000003,7,2021/03/05,09:00:00,0,0\r\n";
    const QByteArray rejected =
        "007,0000000001,7,1999/06/15,12:00:00,0,0\r\n007,0000000001,7,1999/06/15,12:00:00,0,0\r\n"
        "007,0000000004,7,1980/01/01,00:00:00,0,0\r\n";
    for (const bool all : {false, true}) {
        for (std::size_t stopAt = 1; stopAt <= records.size(); ++stopAt) {
            SCOPED_TRACE((all ? "all, stop after " : "new, stop after ") + std::to_string(stopAt));
            for (const char* name : {"data.txt", "backup.txt", "reddedilen.txt", JournalFileName})
                QFile::remove(dir.filePath(name));
            host.all = all;
            host.fresh = !all;
            host.details.clear();
            std::size_t handed = 0;
            FakeSteps first(events);
            first.records = records;
            first.count = static_cast<std::int32_t>(records.size());
            first.beforeFetch = [&] { ++handed; };
            host.stopWhen = [&] { return handed >= stopAt; };
            runFingerKeeperFrame(host, 0, first);
            ASSERT_EQ(host.status(0), " Bağlantı YOK.");

            host.stopWhen = nullptr;
            host.details.clear();
            FakeSteps again(events);
            again.records = records;
            again.count = static_cast<std::int32_t>(records.size());
            runFingerKeeperFrame(host, 0, again);
            EXPECT_EQ(host.status(0), " Kayıtlar AKTARILDI.");
            EXPECT_EQ(file("data.txt"), lines);
            EXPECT_EQ(file("backup.txt"), lines);
            EXPECT_EQ(file("reddedilen.txt"), rejected);
            EXPECT_THAT(detail(), HasSubstr("önceki yarım aktarımın " + std::to_string(stopAt) +
                                            " kaydı zaten dosyalardaydı; yeniden yazılmadı"));
        }
    }
}

} // namespace
} // namespace yoklama

namespace yoklama {
namespace {

// A rejected-records file whose flush to disk fails, with the delete box
// ticked: its lines may not outlive a power cut, so the terminal keeps its
// copy; the reason names the file, and the terminal is put back into
// operation.
TEST_F(FingerKeeperFrameTest, ARejectedRecordsFileThatCannotBeSyncedKeepsTheTerminalsCopy) {
    test::SyncProbe probe(events);
    probe.failSyncOf("reddedilen.txt", EIO);
    steps.records = {{2, 0, 0, at(2021, 3, 5, 8, 7, 9)}, {1, 0, 0, at(1999, 6, 15, 12, 0, 0)}};
    host.del = true;
    run();
    EXPECT_EQ(std::count(events.begin(), events.end(), "clear"), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "fdatasync(reddedilen.txt)"), 1);
    EXPECT_EQ(host.status(0), " Bağlantı YOK.");
    EXPECT_THAT(detail(), HasSubstr(dir.filePath("reddedilen.txt").toStdString()));
    EXPECT_EQ(file("reddedilen.txt"), "007,0000000001,7,1999/06/15,12:00:00,0,0\r\n");
    EXPECT_THAT(events, ::testing::IsSupersetOf({std::string("enable"), std::string("disconnectAndFree")}));
}

TEST_F(FingerKeeperFrameTest, OnlyStampsAfterTheFirstInstantOf2000Count) {
    EXPECT_FALSE(laterThanYear2000({2000, 1, 1, 0, 0, 0, 0}));
    EXPECT_TRUE(laterThanYear2000({2000, 1, 1, 0, 0, 0, 1}));
    EXPECT_TRUE(laterThanYear2000({2000, 1, 1, 0, 0, 1, 0}));
    EXPECT_FALSE(laterThanYear2000({1999, 12, 31, 23, 59, 59, 999}));
    EXPECT_TRUE(laterThanYear2000({2000, 1, 2, 0, 0, 0, 0}));
}

} // namespace
} // namespace yoklama
