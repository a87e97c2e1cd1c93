/*
 * Tests the Finger Keeper support at three depths: the TFingerKeeper wrapper called directly, the
 * SetClock command run in this process with a fake host, and the whole yoklama-cli program.
 * Termsim plays the terminal, with faults where a test wants a failure. The wrapper tests compare
 * return values and trace lines, which messages() strips of their stamps and then clears. The
 * clock tests check the order of entries in one shared event list. The program tests compare files
 * with text that lines() builds from the simulated records. A simulator must be started before its
 * address or state is used.
 */
#include "drivers/fingerkeeper/FingerKeeperDriver.h"
#include "drivers/fingerkeeper/TFingerKeeper.h"
#include "platform/Library.h"
#include "support/CliFixture.h"
#include "support/FakeCommandHost.h"
#include "support/FixedPlatform.h"
#include "support/RecordingControl.h"
#include "support/Termsim.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace yoklama {
namespace {

using test::CliRun;
using test::Termsim;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Operations open their trace with 72 plus signs, and most close with 72 dashes. The closing line
// is not the same everywhere: the tests expect 73 dashes from saatTarihYaz and readAllGLogData,
// and 75 from a create that failed. Those lengths are written out where they are needed.
const std::string Plus(72, '+');
const std::string Dash72(72, '-');

// Holds the FKAttend.dll used by the tests that need the full set of functions, such as setting
// the clock.
std::filesystem::path binFolder() {
    return std::filesystem::path(test::binDir().toStdString());
}
// Holds another build of FKAttend.dll. It exports FKTest_ConnectCall, which hands out the recorded
// connection calls, and it lacks the entries for setting the clock and for clearing the records.
std::filesystem::path testBuildFolder() {
    return binFolder() / "fk-test-build";
}

// Describes one simulated terminal. The faults key is added only when there are faults, so a
// terminal without them has no such key; a fault is for example {"refuse": true} or {"fail":
// ["setTime"]}.
QJsonObject fkTerminal(int device, QJsonArray records, QJsonObject faults = {}) {
    QJsonObject t{{"family", "FKAttend"}, {"device", device}, {"records", records}};
    if (!faults.isEmpty())
        t["faults"] = faults;
    return t;
}
// The time must be written in full, as in 2021-03-05T08:07:09, because lines() splits it into six
// parts. Without further arguments verify is 1 and inout is 0.
QJsonObject rec(int person, const char* time, int verify = 1, int inout = 0) {
    return QJsonObject{{"person", person}, {"time", time}, {"verify", verify}, {"inout", inout}};
}

// The wrapper itself against the stand-in library, its trace read through the sink.
class WrapperTest : public ::testing::Test {
protected:
    // The wrapper gets the addresses of trace and regional and still writes trace lines while it
    // is destroyed. Both must outlive it, which holds as long as a test keeps its wrapper in a
    // local variable: locals go before the members of the fixture.
    test::RecordingTrace trace;
    test::FixedRegionalSettings regional;
    QTemporaryDir dir;

    // The default host and port serve the tests in which no library loads and so nothing is
    // dialled; the others pass the simulator's address. Note the order of the constructor's
    // arguments: ConnectArg7 stands between host and port, although the library receives it last.
    std::unique_ptr<TFingerKeeper> make(const std::filesystem::path& folder,
                                        const QString& host = "127.0.0.1", int port = 1, int device = 1,
                                        int password = 0) {
        return std::make_unique<TFingerKeeper>(
            TFingerKeeper::Environment{folder, &trace, &regional}, device, host.toStdString(),
            fingerkeeper::ConnectArg7, port, fingerkeeper::ConnectArg4, fingerkeeper::ConnectArg5, password);
    }
    // The trace without its time stamps, after checking their form.
    std::vector<std::string> messages(const char* timeSeparator = ":") {
        // Matches stamps such as [05.03.2021 08:07:09] and captures what follows, for example
        // [Lumetra.connect]- and its text. The separator is escaped because a dot, which one test
        // uses, would otherwise match any character.
        const QRegularExpression stamp(
            QStringLiteral("^\\[\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d%1\\d\\d%1\\d\\d\\](.*)$")
                .arg(QRegularExpression::escape(timeSeparator)));
        std::vector<std::string> out;
        for (const auto& l : trace.lines) {
            const auto m = stamp.match(QString::fromStdString(l));
            // This check does not stop the loop. A line with a wrong stamp is reported and then
            // enters the list as an empty string, so the comparison in the test fails as well.
            EXPECT_TRUE(m.hasMatch()) << l;
            out.push_back(m.captured(1).toStdString());
        }
        // Clearing makes each call return only the lines written since the one before. Tests
        // therefore also call messages() without using the result, to drop lines they do not
        // compare.
        trace.lines.clear();
        return out;
    }
};

// Load status -1 means that the file is not there. The wrapper can still be used: operations
// return false, and connect() writes only its opening and closing lines, with no message about a
// failed call between them.
TEST_F(WrapperTest, AFolderWithoutTheLibraryGivesMinusOneAndNoCall) {
    auto fk = make(std::filesystem::path(dir.path().toStdString()));
    EXPECT_EQ(fk->loadStatus(), -1);
    EXPECT_THAT(messages(),
                ElementsAre("[Lumetra.create]-" + Plus, "[Lumetra.create]-FKAttend.dll bulunamadı.",
                            "[Lumetra.create]-" + std::string(75, '-')));
    EXPECT_FALSE(fk->connect());
    EXPECT_THAT(messages(), ElementsAre("[Lumetra.connect]-" + Plus, "[Lumetra.connect]-" + Dash72));
    EXPECT_FALSE(fk->cihazDurumuAyarla(1));
    // The operation calls connect() itself when there is no connection, so the inner pair of lines
    // stands between its own two.
    EXPECT_THAT(messages(),
                ElementsAre("[Lumetra.cihazDurumuAyarla]-" + Plus, "[Lumetra.connect]-" + Plus,
                            "[Lumetra.connect]-" + Dash72, "[Lumetra.cihazDurumuAyarla]-" + Dash72));
    fk.reset();
    // Nothing loaded: the destroy does not disconnect.
    EXPECT_THAT(messages(), ElementsAre("[Lumetra.destroy]-" + Plus, "[Lumetra.destroy]-" + Dash72));
}

// The library is looked for in the given folder only: one in the current
// directory is never taken.
TEST_F(WrapperTest, ALibraryInTheCurrentDirectoryIsNotLooked) {
    // A usable library lies in the current directory while the wrapper is given an empty folder. A
    // search that also tried the current directory would load it and give 0 instead of -1.
    ASSERT_TRUE(QFile::copy(test::binDir() + "/FKAttend.dll", dir.filePath("FKAttend.dll")));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    QTemporaryDir empty;
    auto fk = make(std::filesystem::path(empty.path().toStdString()));
    // The directory is process-wide, so it is put back before the expectation; otherwise later
    // tests would run in a temporary folder that is about to be removed.
    QDir::setCurrent(before);
    EXPECT_EQ(fk->loadStatus(), -1);
}

// Load status -2 stands for a file that is present but cannot be loaded, as against -1 for none at
// all. The trace and lastFailure() tell the two apart by their text.
TEST_F(WrapperTest, AFileThatIsNoLibraryGivesMinusTwo) {
    QFile bad(dir.filePath("FKAttend.dll"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("MZ but nothing else");
    // Closing writes the buffered bytes to disk before the wrapper tries to load the file.
    bad.close();
    auto fk = make(std::filesystem::path(dir.path().toStdString()));
    EXPECT_EQ(fk->loadStatus(), -2);
    EXPECT_THAT(messages(),
                ElementsAre("[Lumetra.create]-" + Plus, "[Lumetra.create]-FKAttend.dll kullanılamıyor.",
                            "[Lumetra.create]-" + std::string(75, '-')));
    EXPECT_THAT(fk->lastFailure(), HasSubstr("kullanılamıyor"));
}

// Every operation after a failed connection tries again, each time with the
// device number first and the fixed arguments after the terminal's own.
TEST_F(WrapperTest, EveryOperationConnectsAgainWithTheDeviceNumberFirst) {
    platform::Library::Status status{};
    // Held for the whole test, so the library keeps its record of the calls.
    const auto lib = platform::Library::loadPath(testBuildFolder() / "FKAttend.dll", &status);
    ASSERT_EQ(status, platform::Library::Status::Loaded);
    using CallFn = int (*)(int, int*);
    const auto call = reinterpret_cast<CallFn>(lib->resolve("FKTest_ConnectCall"));
    ASSERT_NE(call, nullptr);
    int first = 0;
    // The library's record covers the whole process, so connections of earlier tests may be in it.
    // call(i, args) gives 1 as long as entry i exists; the loop stops at the first free index,
    // from which this test's own calls are counted.
    for (int args[6]; call(first, args) == 1;)
        ++first;

    Termsim sim({fkTerminal(6, {}, QJsonObject{{"refuse", true}})});
    ASSERT_TRUE(sim.started());
    auto fk = make(testBuildFolder(), sim.at(0).host, sim.at(0).port, 6, 42);
    ASSERT_EQ(fk->loadStatus(), 0);
    // Drops the lines of the create, so that the next comparison starts with connect().
    messages();
    EXPECT_FALSE(fk->connect());
    EXPECT_THAT(messages(), ElementsAre("[Lumetra.connect]-" + Plus,
                                        "[Lumetra.connect]-FK_ConnectNet fonksionu BAŞARISIZ.",
                                        "[Lumetra.connect]-" + Dash72));
    EXPECT_FALSE(fk->cihazDurumuAyarla(0));
    // The inner connect's lines sit between the operation's own.
    EXPECT_THAT(messages(),
                ElementsAre("[Lumetra.cihazDurumuAyarla]-" + Plus, "[Lumetra.connect]-" + Plus,
                            "[Lumetra.connect]-FK_ConnectNet fonksionu BAŞARISIZ.",
                            "[Lumetra.connect]-" + Dash72, "[Lumetra.cihazDurumuAyarla]-" + Dash72));
    std::int32_t count = 0;
    EXPECT_FALSE(fk->cihazStatusuOku(6, count));
    EXPECT_FALSE(fk->readAllGLogData(1));
    int args[6];
    int attempts = 0;
    // Each entry holds six numbers: device 6, the port, 5000, 0, password 42 and ConnectArg7. The
    // host is a string and is not among them.
    for (int i = first; call(i, args) == 1; ++i, ++attempts)
        EXPECT_THAT(args, ElementsAre(6, sim.at(0).port, 5000, 0, 42, fingerkeeper::ConnectArg7)) << i;
    // One attempt each for connect, cihazDurumuAyarla, cihazStatusuOku and readAllGLogData. A
    // wrapper that remembered the first failure would give 1, and one that retried within an
    // operation would give more than 4.
    EXPECT_EQ(attempts, 4);
}

// A library that lacks single functions still loads with status 0. hasEntry() tells which are
// there, and an operation without its function returns false while the others go on working.
TEST_F(WrapperTest, AMissingExportFailsOnlyItsOperation) {
    Termsim sim({fkTerminal(1, {rec(5, "2021-03-05T08:07:09")})});
    ASSERT_TRUE(sim.started());
    auto fk = make(testBuildFolder(), sim.at(0).host, sim.at(0).port);
    ASSERT_EQ(fk->loadStatus(), 0);
    EXPECT_FALSE(fk->hasEntry(TFingerKeeper::SetDeviceTime));
    EXPECT_FALSE(fk->hasEntry(TFingerKeeper::EmptyGeneralLogData));
    EXPECT_TRUE(fk->hasEntry(TFingerKeeper::EnableDevice));
    ASSERT_TRUE(fk->connect());
    messages();
    EXPECT_FALSE(fk->saatTarihYaz(45000.5));
    EXPECT_THAT(messages(), ElementsAre("[Lumetra.saatTarihYaz]-" + Plus,
                                        "[Lumetra.saatTarihYaz]-Can not find function in dll...",
                                        "[Lumetra.saatTarihYaz]-" + std::string(73, '-')));
    EXPECT_FALSE(fk->clearGLogData());
    // Works after two failed operations, so a missing function neither drops the connection nor
    // blocks the wrapper. The record still on the terminal shows that clearGLogData sent nothing
    // that cleared it.
    EXPECT_TRUE(fk->cihazDurumuAyarla(1));
    EXPECT_EQ(sim.state(0)["recordCount"].toInt(), 1);
}

TEST_F(WrapperTest, AReadOnAConnectedWrapperTracesTwoLinesARecord) {
    Termsim sim({fkTerminal(3, {rec(4711, "2021-03-05T08:07:09", 2, 1)})});
    ASSERT_TRUE(sim.started());
    // Set before the wrapper is made, because the lines of the create are stamped too. From here
    // on messages() must be given the same dot, or every stamp would fail its check.
    regional.time = ".";
    auto fk = make(binFolder(), sim.at(0).host, sim.at(0).port, 3);
    ASSERT_EQ(fk->loadStatus(), 0);
    messages(".");
    ASSERT_TRUE(fk->connect());
    ASSERT_TRUE(fk->readAllGLogData(0));
    // No connect lines stand inside the read: with a connection already open the operation does
    // not connect again.
    EXPECT_THAT(messages("."), ElementsAre("[Lumetra.connect]-" + Plus, "[Lumetra.connect]-" + Dash72,
                                           "[Lumetra.readAllGLogData]-" + Plus,
                                           "[Lumetra.readAllGLogData]-" + std::string(73, '-')));
    std::int32_t person = 0, second = 0, third = 0;
    double date = 0;
    ASSERT_TRUE(fk->getAllGLogData(person, second, third, date));
    EXPECT_THAT(messages("."),
                ElementsAre("[Lumetra.getAllGLogData]-" + Plus, "[Lumetra.getAllGLogData]-" + Dash72));
    // The values come out as person 4711, then verify 2, then inout 1. The last two differ, so a
    // swapped pair would show.
    EXPECT_EQ(person, 4711);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(third, 1);
    // The terminal held one record, so the second fetch returns false; that is how a reading loop
    // learns that it is done.
    EXPECT_FALSE(fk->getAllGLogData(person, second, third, date));
    fk->disconnect();
    messages(".");
    fk.reset();
    // The destroy disconnects once more.
    EXPECT_THAT(messages("."), ElementsAre("[Lumetra.destroy]-" + Plus, "[Lumetra.disconnet]-" + Plus,
                                           "[Lumetra.disconnet]-" + Dash72, "[Lumetra.destroy]-" + Dash72));
}

// The clock sequence through the real library, in this process.
class SetClockTest : public ::testing::Test {
protected:
    // The factory and the host are both given this list, so their entries stand in one common
    // order. It must stay the first member, since members are built in the order of their
    // declaration and the next two use it.
    std::vector<std::string> events;
    test::RecordingFactory factory{events};
    test::FakeCommandHost host{factory, events};

    // SetClock takes the library from the folder named by the host. A test that needs another
    // folder sets host.libraries again in its body, which runs after SetUp.
    void SetUp() override { host.libraries = binFolder(); }
    // Puts a single terminal in row 0, the row that each test hands to SetClock. The simulator
    // must already be started, because its host and port are copied into the row.
    void terminalAt(const Termsim& sim, int device) {
        host.table = {TReader{1, sim.at(0).host, sim.at(0).port, device, 0, "Finger Keeper 01"}};
    }
    std::string detail() const { return host.details.count(0) ? host.details.at(0).toStdString() : "<none>"; }
};

TEST_F(SetClockTest, SetsTheClockAndPutsTheTerminalBackIntoOperation) {
    Termsim sim({fkTerminal(4, {})});
    ASSERT_TRUE(sim.started());
    terminalAt(sim, 4);
    fingerkeeper::SetClock(host, 0);
    // The list is exact: one pump between the two status texts, and nothing else recorded.
    EXPECT_THAT(events, ElementsAre("status( Bağlanıyor...)", "pump", "status( Saat & Tarih Ayarlandı.)"));
    EXPECT_EQ(detail(), "");
    const QJsonObject s = sim.state(0);
    EXPECT_EQ(s["clockSetCount"].toInt(), 1);
    EXPECT_TRUE(s["enabled"].toBool());
    EXPECT_EQ(test::liveSdkObjects(factory), 0);
    // Every operation traced, the wrapper destroyed at the end.
    ASSERT_FALSE(host.trace.lines.empty());
    EXPECT_THAT(host.trace.lines.back(), HasSubstr("][Lumetra.destroy]-" + Dash72));
}

// No pump and no clock call when the connection or the disable failed; the
// closing enable still runs (and connects once more for it).
TEST_F(SetClockTest, FailuresEndWithNoConnectionAndAReason) {
    // The fault "enable" also makes the disable fail, which is how the second case stops the
    // command before its pump. Only the refused clock gets as far as the pump.
    const struct {
        const char* name;
        QJsonObject faults;
        const char* reason;
    } cases[] = {
        {"unreachable", QJsonObject{{"refuse", true}}, "bağlantı başarısız"},
        {"disable refused", QJsonObject{{"fail", QJsonArray{"enable"}}},
         "terminali devre dışı bırakma başarısız"},
        {"clock refused", QJsonObject{{"fail", QJsonArray{"setTime"}}}, "saat ayarı başarısız"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so events of the case before would otherwise be counted
        // again.
        events.clear();
        Termsim sim({fkTerminal(4, {}, c.faults)});
        ASSERT_TRUE(sim.started());
        terminalAt(sim, 4);
        fingerkeeper::SetClock(host, 0);
        EXPECT_EQ(events.back(), "status( Bağlantı YOK.)");
        EXPECT_EQ(std::count(events.begin(), events.end(), "pump"),
                  std::string(c.name) == "clock refused" ? 1 : 0);
        EXPECT_THAT(detail(), HasSubstr(c.reason));
        EXPECT_EQ(test::liveSdkObjects(factory), 0);
    }
}

// The commands write nothing to the log panel. A terminal that goes away after
// it was taken out of operation may stay disabled: that is said in the status
// detail (which yoklama-cli prints on standard error), and only there.
TEST_F(SetClockTest, ATerminalLeftDisabledIsToldInTheDetailAndNotInTheLog) {
    // Held by pointer so that the pump callback can end the simulator in the middle of the
    // command. After that sim is null, so nothing below may ask it for its state.
    auto sim = std::make_unique<Termsim>(QJsonArray{fkTerminal(4, {})});
    ASSERT_TRUE(sim->started());
    terminalAt(*sim, 4);
    // The one pump comes between taking the terminal out of operation and
    // setting its clock.
    host.onPump = [&] { sim.reset(); };
    fingerkeeper::SetClock(host, 0);
    EXPECT_EQ(host.status(0), " Bağlantı YOK.");
    // The streamed part runs only when the expectation fails, that is, when the log has a first
    // line to show.
    EXPECT_TRUE(host.log.empty()) << host.log.front();
    EXPECT_THAT(detail(), HasSubstr("saat ayarı başarısız"));
    // The detail carries both facts: first why the command failed, then, after a semicolon, that
    // the terminal may still be disabled because the closing enable could not reach it either.
    EXPECT_THAT(detail(), HasSubstr("; terminal devre dışı kalmış olabilir"));
    EXPECT_EQ(test::liveSdkObjects(factory), 0);
}

TEST_F(SetClockTest, WithoutTheLibraryNoConnectionIsTriedAndTheTraceSaysWhy) {
    QTemporaryDir empty;
    host.libraries = std::filesystem::path(empty.path().toStdString());
    Termsim sim({fkTerminal(4, {})});
    ASSERT_TRUE(sim.started());
    terminalAt(sim, 4);
    fingerkeeper::SetClock(host, 0);
    // No pump is recorded: without a library the command goes straight from the first status to
    // the last.
    EXPECT_THAT(events, ElementsAre("status( Bağlanıyor...)", "status( Bağlantı YOK.)"));
    EXPECT_THAT(detail(), HasSubstr("FKAttend.dll bulunamadı"));
    // The size is asserted first because the next two lines read entries 1 and 2. Entry 0 is the
    // opening line of the create.
    ASSERT_GE(host.trace.lines.size(), 3u);
    EXPECT_THAT(host.trace.lines[1], HasSubstr("][Lumetra.create]-FKAttend.dll bulunamadı."));
    EXPECT_THAT(host.trace.lines[2], HasSubstr("][Lumetra.create]-" + std::string(75, '-')));
    EXPECT_EQ(sim.state(0)["clockSetCount"].toInt(), 0);
}

// yoklama-cli against termsim: the whole frame through the real library.
class FingerKeeperCliTest : public test::CliFixture {
protected:
    // The lines of records as the regional separators render them.
    static QByteArray lines(int siraNo, const std::vector<QJsonObject>& recs, const char* d = "/",
                            const char* t = ":") {
        QByteArray out;
        for (const auto& r : recs) {
            // For 2026-12-01T23:59:59 the parts are 2026, 12, 01, 23, 59 and 59. A time without
            // seconds would leave p[5] out of range.
            const QStringList p = r["time"].toString().split(QRegularExpression("[-T:]"));
            // Person 12 under siraNo 1 gives 001,0000000012,1,2021/11/10,17:30:00,15,0 and CR LF.
            // Numbers are padded with zeros to 3 and 10 digits, while the third field repeats
            // siraNo unpadded. The markers are filled from the lowest number up, so moving one
            // arg() call shifts the fields after it.
            out += QStringLiteral("%1,%2,%3,%4%5%6%5%7,%8%9%10%9%11,%12,%13\r\n")
                       .arg(siraNo, 3, 10, QLatin1Char('0'))
                       .arg(r["person"].toInt(), 10, 10, QLatin1Char('0'))
                       .arg(siraNo)
                       .arg(p[0], QString::fromUtf8(d), p[1], p[2], p[3], QString::fromUtf8(t), p[4], p[5])
                       .arg(r["verify"].toInt())
                       .arg(r["inout"].toInt())
                       .toUtf8();
        }
        return out;
    }
    // Meant for runs with --json. Text that is no JSON gives an empty object, so the failure shows
    // up only where a key is read.
    static QJsonObject json(const CliRun& r) { return QJsonDocument::fromJson(r.out.toUtf8()).object(); }
};

// The second record has a two-digit verify value, so a column cut to one digit would not pass. The
// order matters too: lines() and array() both keep it, and the files are expected in the same
// order.
const std::vector<QJsonObject> Three = {rec(4711, "2021-03-05T08:07:09", 2, 1),
                                        rec(12, "2021-11-10T17:30:00", 15, 0),
                                        rec(99, "2026-12-01T23:59:59", 1, 1)};

QJsonArray array(const std::vector<QJsonObject>& v) {
    QJsonArray a;
    for (const auto& o : v)
        a.append(o);
    return a;
}

TEST_F(FingerKeeperCliTest, CollectsNewThenAllRecordsAndClearsByteForByte) {
    Termsim sim({fkTerminal(5, array(Three))});
    ASSERT_TRUE(sim.started());
    // The terminal answers as device 5 but is listed under number 3. The files are compared with
    // lines(3, ...), so printing the device number would fail.
    writeSettings(sim, {{3, "Finger Keeper 01", 5, 0}});
    CliRun r = collect({}, {"LC_ALL=C"});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(file("data.txt"), lines(3, Three));
    EXPECT_EQ(file("backup.txt"), lines(3, Three));
    EXPECT_TRUE(r.out.contains(" Kayıtlar AKTARILDI.\n")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("Bağlanıyor")) << "progress texts only with --verbose";
    QJsonObject s = sim.state(0);
    // The mark equals the number of records read. The next run, which asks for new records only,
    // starts from it and finds none.
    EXPECT_EQ(s["readMark"].toInt(), 3);
    EXPECT_EQ(s["clockSetCount"].toInt(), 1) << "every collection sets the clock";
    EXPECT_TRUE(s["enabled"].toBool());

    // Nothing new: " Aktarılacak Kayıt YOK." after good connection steps is a success.
    r = collect({"--json"}, {"LC_ALL=C"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject t = json(r)["terminals"].toArray()[0].toObject();
    EXPECT_EQ(t["status"].toString(), " Aktarılacak Kayıt YOK.");
    EXPECT_EQ(t["outcome"].toString(), "ok");
    EXPECT_EQ(file("data.txt").count("\r\n"), 3);

    r = collect({"--all", "--delete"}, {"LC_ALL=C"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The file holds the three lines of the first run followed by the same three from --all. The
    // run between them added nothing.
    EXPECT_EQ(file("data.txt"), lines(3, Three) + lines(3, Three));
    s = sim.state(0);
    EXPECT_EQ(s["recordCount"].toInt(), 0);
    EXPECT_TRUE(s["enabled"].toBool());
}

TEST_F(FingerKeeperCliTest, TurkishLocaleSeparatesTheDateWithDashes) {
    Termsim sim({fkTerminal(1, array(Three))});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "Finger Keeper 01", 1, 0}});
    // Only the date separator changes with this locale; the colon is passed to lines() explicitly
    // to show that the time keeps it.
    const CliRun r = collect({}, {"LC_ALL=tr_TR.UTF-8"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(file("data.txt"), lines(1, Three, "-", ":"));
}

TEST_F(FingerKeeperCliTest, StampsUpTo2000AreLeftOutAndReported) {
    const std::vector<QJsonObject> recs = {rec(1, "2000-01-01T00:00:00"), rec(2, "2000-01-01T00:00:01"),
                                           rec(3, "1999-06-15T12:00:00")};
    Termsim sim({fkTerminal(1, array(recs))});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "Finger Keeper 01", 1, 0}});
    const CliRun r = collect({"--json", "--delete"}, {"LC_ALL=C"});
    // recs[1] is one second past the start of 2000. A limit that let the first second through
    // would also write recs[0].
    EXPECT_EQ(file("data.txt"), lines(1, {recs[1]}));
    const QJsonObject t = json(r)["terminals"].toArray()[0].toObject();
    EXPECT_EQ(t["skipped"].toInt(), 2);
    EXPECT_EQ(t["lines"].toInt(), 1);
    EXPECT_THAT(t["reason"].toString().toStdString(),
                HasSubstr("2 kayıt dosyalara yazılmadı, " + dir.filePath("reddedilen.txt").toStdString() +
                          " dosyasına yazıldı ve terminalden silindi"));
    EXPECT_EQ(r.exitCode, 1) << "records that no line shows are a warning";
    EXPECT_THAT(r.err.toStdString(), HasSubstr("2 kayıt"));
}

// A terminal whose clock was lost stamps real punches with dates of 1980 or
// 1999. They stay out of the data and backup files, which payroll reads, and go
// to the rejected-records file beside the data file; the terminal is cleared
// only when that file holds them. When it cannot, the terminal keeps them all.
TEST_F(FingerKeeperCliTest, StampsOfALostClockGoToTheRejectedFileBeforeAnyClear) {
    const std::vector<QJsonObject> recs = {
        rec(11, "2021-03-05T08:07:09"), rec(12, "1980-01-01T00:00:00", 1, 1), rec(13, "1999-12-31T23:59:59"),
        rec(14, "1980-01-01T08:00:00", 2, 0), rec(15, "2026-12-01T07:47:26")};
    const std::vector<QJsonObject> real = {recs[0], recs[4]};
    const std::vector<QJsonObject> lost = {recs[1], recs[2], recs[3]};
    const std::string rejected = dir.filePath("reddedilen.txt").toStdString();
    // The expected data differ because the stop comes early: the blocked case writes record 11,
    // fails on record 12 and never gets to record 15. With the path free, 11 and 15 go to the data
    // file and 12, 13 and 14 to the rejected one.
    const struct {
        const char* name;
        bool blocked; // a folder stands where the rejected-records file goes
        const char* status;
        const char* reason;
        QByteArray data;
        int leftOnTerminal;
    } cases[] = {
        {"free", false, " Kayıtlar AKTARILDI.", " dosyasına yazıldı ve terminalden silindi", lines(1, real),
         0},
        {"blocked", true, " Bağlantı YOK.", " açılamadı: ", lines(1, {recs[0]}), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dir.filePath("data.txt"));
        QFile::remove(dir.filePath("backup.txt"));
        if (c.blocked) {
            ASSERT_TRUE(QDir(dir.path()).mkdir("reddedilen.txt"));
        }
        Termsim sim({fkTerminal(1, array(recs))});
        ASSERT_TRUE(sim.started());
        writeSettings(sim, {{1, "Finger Keeper 01", 1, 0}});
        const CliRun r = collect({"--json", "--delete"}, {"LC_ALL=C"});
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_EQ(file("data.txt"), c.data);
        EXPECT_EQ(file("backup.txt"), c.data);
        const QJsonObject t = json(r)["terminals"].toArray()[0].toObject();
        EXPECT_EQ(t["status"].toString(), QString::fromUtf8(c.status));
        EXPECT_THAT(t["reason"].toString().toStdString(), HasSubstr(rejected + c.reason));
        EXPECT_THAT(r.err.toStdString(), HasSubstr(rejected));
        const QJsonObject s = sim.state(0);
        EXPECT_EQ(s["recordCount"].toInt(), c.leftOnTerminal);
        EXPECT_TRUE(s["enabled"].toBool());
        // Each case removes what it put under the shared name. The free case runs first, and a
        // rejected file left behind would make the mkdir of the blocked case fail.
        if (c.blocked) {
            ASSERT_TRUE(QDir(dir.path()).rmdir("reddedilen.txt"));
        } else {
            EXPECT_EQ(file("reddedilen.txt"), lines(1, lost));
            EXPECT_EQ(t["skipped"].toInt(), 3);
            EXPECT_EQ(t["lines"].toInt(), 2);
            EXPECT_THAT(t["reason"].toString().toStdString(), HasSubstr("3 kayıt dosyalara yazılmadı, "));
            ASSERT_TRUE(QFile::remove(dir.filePath("reddedilen.txt")));
        }
    }
}

// The fetch that ends a read of new records is where the terminal learns they
// were taken. When telling it fails they come again with the next read: the
// run must say so, as it does for the other models, not end clean twice.
TEST_F(FingerKeeperCliTest, AFailedEndOfReadIsReportedBeforeTheRecordsComeAgain) {
    Termsim sim({fkTerminal(1, array(Three), QJsonObject{{"fail", QJsonArray{"ackRead"}}})});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "Finger Keeper 01", 1, 0}});
    const CliRun r = collect({"--new", "--no-delete"}, {"LC_ALL=C"});
    // The read itself worked and wrote its lines; only the acknowledgement failed, so the mark has
    // not moved from 0.
    EXPECT_EQ(sim.state(0)["readMark"].toInt(), 0);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_THAT(r.err.toStdString(), HasSubstr("Kayıtlar AKTARILDI.: "));
}

// The failures, each with its status, its reason on standard error, what was
// written, and a terminal left enabled with its records.
TEST_F(FingerKeeperCliTest, FailuresAreToldAndClearNothing) {
    // The expected line counts follow the order of a run: connect, set the clock, read, write the
    // files, clear. A fault before the writing leaves 0 lines, while a refused clear comes after
    // it and leaves all 3.
    const struct {
        const char* name;
        QJsonObject faults;
        QStringList args;
        const char* status;
        const char* reason;
        int lines;
    } cases[] = {
        {"unreachable",
         QJsonObject{{"refuse", true}},
         {},
         " Aktarılacak Kayıt YOK.",
         "bağlantı başarısız",
         0},
        {"unreachable, all records",
         QJsonObject{{"refuse", true}},
         {"--all"},
         " Aktarılacak Kayıt YOK.",
         "bağlantı başarısız",
         0},
        {"cut during the bulk answer",
         QJsonObject{{"dropAfter", 1}},
         {},
         " Aktarılacak Kayıt YOK.",
         "okuma başlatma başarısız",
         0},
        {"clear refused",
         QJsonObject{{"fail", QJsonArray{"clearRecords"}}},
         {},
         " Bağlantı YOK.",
         "kayıt silme başarısız",
         3},
        {"clock refused",
         QJsonObject{{"fail", QJsonArray{"setTime"}}},
         {},
         " Aktarılacak Kayıt YOK.",
         "saat ayarı başarısız",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The files are appended to and every case uses the same folder, so the count of lines is
        // right only if each case starts without them.
        QFile::remove(dir.filePath("data.txt"));
        QFile::remove(dir.filePath("backup.txt"));
        Termsim sim({fkTerminal(1, array(Three), c.faults)});
        ASSERT_TRUE(sim.started());
        writeSettings(sim, {{1, "Finger Keeper 01", 1, 0}});
        const CliRun r = collect(QStringList{"--delete"} + c.args, {"LC_ALL=C"});
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.status))) << r.out.toStdString();
        EXPECT_THAT(r.err.toStdString(), HasSubstr(c.reason));
        EXPECT_EQ(file("data.txt").count("\r\n"), c.lines);
        if (!c.faults.contains("refuse")) {
            const QJsonObject s = sim.state(0);
            EXPECT_EQ(s["recordCount"].toInt(), 3) << "nothing cleared";
            EXPECT_TRUE(s["enabled"].toBool()) << "back in operation";
        }
    }
}

TEST_F(FingerKeeperCliTest, AWriteFailureInTheLoopShowsNoConnection) {
    Termsim sim({fkTerminal(1, array(Three))});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "Finger Keeper 01", 1, 0}});
    // The data file on a disk that is full.
    const QString full = dir.filePath("full");
    ASSERT_TRUE(QDir().mkpath(full));
    dataFileAt(full + "/", "data.txt");
    const CliRun r =
        cliOnTmpfs(full, "4k", true, {}, {"collect", "--settings", ini, "--delete"}, {"LC_ALL=C"});
    // Must come before the expectations: a run that ends with 77 is reported as skipped, with its
    // standard error as the reason.
    if (r.exitCode == 77)
        GTEST_SKIP() << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains(" Bağlantı YOK.")) << r.out.toStdString();
    EXPECT_THAT(r.err.toStdString(), HasSubstr("Hata : "));
    // The clear asked for by --delete is not carried out after a failed write, so the records can
    // be collected again.
    EXPECT_EQ(sim.state(0)["recordCount"].toInt(), 3);
    EXPECT_TRUE(sim.state(0)["enabled"].toBool());
}

// A data file that cannot be opened ends the run (exit 3) with the terminal
// already back in operation; the next terminal is not collected.
TEST_F(FingerKeeperCliTest, AnUnopenableFileEndsTheRunWithTheTerminalReleased) {
    Termsim sim({fkTerminal(1, array(Three)), fkTerminal(2, array(Three))});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "Finger Keeper 01", 1, 0}, {2, "Finger Keeper 01", 2, 1}});
    dataFileAt(dir.filePath("no-such-folder/"), "data.txt");
    const CliRun r = collect({"--json"}, {"LC_ALL=C"});
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    EXPECT_THAT(r.err.toStdString(), HasSubstr("no-such-folder"));
    EXPECT_TRUE(sim.state(0)["enabled"].toBool());
    EXPECT_EQ(sim.state(0)["readMark"].toInt(), 0);
    // Every collection sets the clock, so a count of 0 shows that the run ended before it turned
    // to the second terminal.
    EXPECT_EQ(sim.state(1)["clockSetCount"].toInt(), 0) << "the second terminal was not started";
}

TEST_F(FingerKeeperCliTest, AMissingLibraryIsAFailureWithItsReason) {
    // A copy of yoklama-cli in a folder of its own, without FKAttend.dll beside it.
    QTemporaryDir bin;
    ASSERT_TRUE(QFile::copy(cliPath(), bin.filePath("yoklama-cli")));
    // Gives the copy the permissions of the original, among them the right to be executed.
    QFile::setPermissions(bin.filePath("yoklama-cli"), QFile::permissions(cliPath()));
    Termsim sim({fkTerminal(1, array(Three))});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "Finger Keeper 01", 1, 0}});
    const CliRun r = run(bin.filePath("yoklama-cli"), {"collect", "--settings", ini, "--json"}, {"LC_ALL=C"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    const QJsonObject t = json(r)["terminals"].toArray()[0].toObject();
    EXPECT_EQ(t["status"].toString(), " Aktarılacak Kayıt YOK.");
    // The status text alone would not do here, since a run that simply finds no new records shows
    // the same one with the outcome "ok".
    EXPECT_EQ(t["outcome"].toString(), "failed");
    EXPECT_THAT(t["reason"].toString().toStdString(), HasSubstr("FKAttend.dll bulunamadı"));
}

TEST_F(FingerKeeperCliTest, TraceGoesToStandardErrorOnlyWhenAskedFor) {
    Termsim sim({fkTerminal(1, array(Three))});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "Finger Keeper 01", 1, 0}});
    CliRun r = collect({"--quiet"}, {"LC_ALL=C"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    // The same call with one more environment variable. The trace lines contain the opening of the
    // create and the closing of the destroy, so the wrapper's whole life is covered.
    r = collect({"--quiet"}, {"LC_ALL=C", "YOKLAMA_TRACE=1"});
    EXPECT_TRUE(r.err.contains("][Lumetra.create]-" + QString(72, '+'))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("][Lumetra.destroy]-" + QString(72, '-')));
}

} // namespace
} // namespace yoklama
