// yoklama-cli as a scheduled job sees it: exit codes, the JSON result, a quiet
// healthy run, and two runs over the same settings at once.
#include "support/CliFixture.h"
#include "support/FileGrowth.h"
#include "support/Termsim.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/file.h>

namespace yoklama {
namespace {

using test::CliRun;
using test::terminal;
using test::Termsim;

class CliScheduleTest : public test::CliFixture {};

TEST_F(CliScheduleTest, ExitCodesTellTheOutcomesApart) {
    QJsonObject refusing = terminal("SBXPC", 1, 2);
    refusing["faults"] = QJsonObject{{"refuse", true}};
    Termsim sim({terminal("SBXPC", 1, 4), refusing});
    ASSERT_TRUE(sim.started());

    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
    const CliRun ok = cli({"collect", "--settings=" + ini}); // the = form names the file as well
    EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    EXPECT_EQ(file("data.txt").count("\r\n"), 4);

    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}, {2, "M1 (SBXPC)", 1, 1}});
    EXPECT_EQ(collect().exitCode, 1) << "one terminal failed";

    // Conflicting options are refused with a valid settings file, so it is the
    // conflict that answers.
    for (const QStringList& bad : {QStringList{"--new", "--all"}, QStringList{"--delete", "--no-delete"},
                                   QStringList{"--quiet", "--json"}, QStringList{"--bogus"}}) {
        const CliRun r = collect(bad);
        EXPECT_EQ(r.exitCode, 2) << bad.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("yardım için")) << r.err.toStdString();
    }
    EXPECT_EQ(file("data.txt").count("\r\n"), 4) << "a refused command collects nothing";

    const CliRun version = cli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("yoklama-cli ")) << version.out.toStdString();
}

TEST_F(CliScheduleTest, QuietRunPrintsNothingUnlessSomethingFailed) {
    Termsim sim({terminal("SBXPC", 1, 3)});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
    const CliRun healthy = collect({"-q"});
    EXPECT_EQ(healthy.exitCode, 0);
    EXPECT_EQ(healthy.out, "");
    EXPECT_EQ(healthy.err, "");
    EXPECT_EQ(file("data.txt").count("\r\n"), 3);

    editSettings("backupFile=backup.txt", "backupFile=data.txt");
    const CliRun failed = collect({"--quiet", "--all"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_TRUE(failed.err.contains("Fail.: ")) << failed.err.toStdString();
}

TEST_F(CliScheduleTest, JsonIsOneDocumentWithEveryTerminal) {
    QJsonObject refusing = terminal("FP_CLOCK", 1, 2);
    refusing["faults"] = QJsonObject{{"refuse", true}};
    Termsim sim({terminal("SBXPC", 1, 5), refusing});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{7, "M1 (SBXPC)", 1, 0}, {8, "Quorvex", 1, 1}, {9, "FaceID HanVon", 1, 0}});
    const CliRun r = collect({"--json"});
    EXPECT_EQ(r.exitCode, 1);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
    const QJsonObject o = doc.object();
    EXPECT_EQ(o["exitCode"].toInt(), 1);
    EXPECT_EQ(o["lines"].toInt(), 5);
    const QJsonArray t = o["terminals"].toArray();
    ASSERT_EQ(t.size(), 3);
    EXPECT_EQ(t[0]["siraNo"].toInt(), 7);
    EXPECT_EQ(t[0]["status"].toString(), "Ok.");
    EXPECT_EQ(t[0]["lines"].toInt(), 5);
    EXPECT_TRUE(t[0]["reason"].isNull());
    EXPECT_EQ(t[1]["model"].toString(), "Quorvex");
    EXPECT_EQ(t[1]["address"].toString(), sim.at(1).host);
    EXPECT_EQ(t[1]["port"].toInt(), sim.at(1).port);
    EXPECT_EQ(t[1]["status"].toString(), "Fail.");
    EXPECT_TRUE(t[1]["reason"].toString().startsWith("bağlantı başarısız"))
        << t[1]["reason"].toString().toStdString();
    EXPECT_TRUE(t[2]["status"].isNull()) << "a model without collection is skipped";
}

// A run that overlaps another over the same settings leaves at once with its
// own code, instead of failing terminals or fighting over the files.
TEST_F(CliScheduleTest, SecondRunOverTheSameSettingsLeavesAtOnce) {
    Termsim sim({terminal("SBXPC", 1, 300000)});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
    QProcess first;
    start(first, cliPath(), {"collect", "--settings", ini, "--all", "--no-delete"});
    ASSERT_TRUE(first.waitForStarted());
    // The first run holds the lock once it writes lines.
    ASSERT_TRUE(test::waitUntilFileHolds(dir.filePath("data.txt"), 1, first)) << "the first run ended early";
    ASSERT_EQ(first.state(), QProcess::Running);
    const CliRun second = collect({"--all", "--no-delete"});
    EXPECT_EQ(second.exitCode, 5) << second.err.toStdString();
    EXPECT_TRUE(second.err.contains("başka bir aktarım ya da dönüştürme sürüyor"))
        << second.err.toStdString();
    const CliRun done = finish(first);
    EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
    EXPECT_EQ(file("data.txt").count("\r\n"), 300000) << "only the first run wrote";

    // A lock held by anyone (here: this test) counts the same; released, the
    // next run goes ahead.
    QFile lock(ini + ".lock");
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    ASSERT_EQ(::flock(lock.handle(), LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(collect().exitCode, 5);
    lock.close();
    EXPECT_EQ(collect().exitCode, 0);
}

} // namespace
} // namespace yoklama

namespace yoklama {
namespace {

// The clock and door commands of the window, headless: every terminal's clock,
// every door a model has, a reason for each failure.
TEST_F(CliScheduleTest, ClockAndDoorCommands) {
    test::Termsim sim(
        {QJsonObject{{"family", "SBXPC"}, {"device", 1}}, QJsonObject{{"family", "FKAttend"}, {"device", 2}},
         QJsonObject{{"family", "FK524PXN"}, {"device", 3}},
         QJsonObject{{"family", "SBXPC"}, {"device", 4}, {"faults", QJsonObject{{"refuse", true}}}}});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}, {2, "Finger Keeper 01", 2, 1}, {3, "Nideka X 659 U", 3, 2}});
    test::CliRun r = cli({"clock", "--settings", ini});
    // The emulator of the Nideka family refuses the M1 control: its step fails
    // under the terminal's own "Ok.", and only that terminal is warned.
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QString::fromUtf8(" Saat & Tarih Ayarlandı."))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QString::fromUtf8("3 Ok. (1 uyarılı), 0 Fail."))) << r.out.toStdString();
    EXPECT_EQ(r.err.count("\n"), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith("yoklama-cli: 3. terminal")) << r.err.toStdString();
    EXPECT_EQ(sim.state(0)["clockSetCount"].toInt(), 1);
    EXPECT_EQ(sim.state(1)["clockSetCount"].toInt(), 1);
    EXPECT_GE(sim.state(2)["clockSetCount"].toInt(), 1);

    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}, {2, "Finger Keeper 01", 2, 1}, {4, "M1 (SBXPC)", 4, 3}});
    r = cli({"door", "--settings", ini, "--json"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(sim.state(0)["doorCommands"].toArray(), QJsonArray{3});
    const QJsonArray t = QJsonDocument::fromJson(r.out.toUtf8()).object()["terminals"].toArray();
    ASSERT_EQ(t.size(), 3);
    EXPECT_EQ(t[0].toObject()["status"].toString(), "Ok.");
    EXPECT_TRUE(t[1].toObject()["status"].isNull()) << "no door on a Finger Keeper terminal";
    EXPECT_EQ(t[2].toObject()["status"].toString(), "Fail.");
    EXPECT_TRUE(t[2].toObject()["reason"].toString().contains(QString::fromUtf8("bağlantı başarısız")));
}

} // namespace
} // namespace yoklama

namespace yoklama {
namespace {

// A Nideka terminal that takes the M1 control's clock as well (termsim's
// clockFrom, as the demo's does) gets both clock sets, and the run is clean.
TEST_F(CliScheduleTest, ANidekaTerminalThatTakesTheM1ClockIsSetTwiceWithoutAWarning) {
    test::Termsim sim(
        {QJsonObject{{"family", "FK524PXN"}, {"device", 3}, {"clockFrom", QJsonArray{"SBXPC"}}}});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{3, "Nideka X 659 U", 3, 0}});
    const test::CliRun r = cli({"clock", "--settings", ini, "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    const QJsonObject t =
        QJsonDocument::fromJson(r.out.toUtf8()).object()["terminals"].toArray()[0].toObject();
    EXPECT_EQ(t["status"].toString(), "Ok.");
    EXPECT_EQ(t["outcome"].toString(), "ok");
    EXPECT_EQ(sim.state(0)["clockSetCount"].toInt(), 2) << "through the M1 control, then its own";
}

// A terminal is reported once, when it is done, from both of its clock
// sequences: the M1 step of a Nideka terminal's clock fails on the emulator of
// that family, and the Nideka step's "Ok." stands in the cell but hides
// nothing: even a quiet run tells the warning and exits with 1. A failing own
// step as well makes it "Fail.", both steps named. A file that lists no
// terminal is refused before any command reaches the default address.
TEST_F(CliScheduleTest, ATerminalIsReportedOnceFromBothClockSequencesAndAnEmptyListIsRefused) {
    test::Termsim sim({QJsonObject{{"family", "FK524PXN"}, {"device", 3}},
                       QJsonObject{{"family", "FK524PXN"},
                                   {"device", 4},
                                   {"faults", QJsonObject{{"fail", QJsonArray{"selectDevice"}}}}}});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{3, "Nideka X 659 U", 3, 0}});
    test::CliRun r = cli({"clock", "--settings", ini, "-q"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.count("\n"), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(
        QString::fromUtf8("(Nideka X 659 U): Ok.: M1 (SBXPC) denetimiyle saat ayarı: bağlantı başarısız")))
        << r.err.toStdString();
    EXPECT_EQ(sim.state(0)["clockSetCount"].toInt(), 1) << "the Nideka step set it";
    r = cli({"clock", "--settings", ini});
    EXPECT_EQ(r.out.count("Nideka X 659 U"), 1) << r.out.toStdString();
    r = cli({"clock", "--settings", ini, "--json"});
    EXPECT_EQ(r.exitCode, 1);
    QJsonObject t = QJsonDocument::fromJson(r.out.toUtf8()).object()["terminals"].toArray()[0].toObject();
    EXPECT_EQ(t["status"].toString(), "Ok.");
    EXPECT_EQ(t["outcome"].toString(), "warning");

    writeSettings(sim, {{4, "Nideka X 659 U", 4, 1}});
    r = cli({"clock", "--settings", ini, "--json"});
    EXPECT_EQ(r.exitCode, 1);
    t = QJsonDocument::fromJson(r.out.toUtf8()).object()["terminals"].toArray()[0].toObject();
    EXPECT_EQ(t["status"].toString(), "Fail.");
    EXPECT_EQ(t["outcome"].toString(), "failed");
    EXPECT_TRUE(t["reason"].toString().contains(QString::fromUtf8(
        "M1 (SBXPC) denetimiyle saat ayarı: bağlantı başarısız: bu terminal FK524PXN ailesinden; Nideka "
        "denetimiyle saat ayarı: cihaz seçimi başarısız")))
        << t["reason"].toString().toStdString();
    EXPECT_EQ(sim.state(1)["clockSetCount"].toInt(), 0);

    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[READERS]\ncount=0\n");
    f.close();
    for (const char* command : {"clock", "door"}) {
        r = cli({command, "--settings", ini});
        EXPECT_EQ(r.exitCode, 2) << command;
        EXPECT_TRUE(r.err.contains("terminal yok")) << r.err.toStdString();
    }
}

} // namespace
} // namespace yoklama

namespace yoklama {
namespace {

// One terminal of every model, each on the emulator of its family; records on
// every one that holds any, so that a command reading or clearing them shows.
class EveryModelTest : public CliScheduleTest {
protected:
    Termsim sim{{terminal("SBXPC", 1, 3), terminal("SB100DSPC", 2, 3), terminal("FP_CLOCK", 3, 3),
                 terminal("FKAttend", 4, 3), terminal("FK524PXN", 5, 3),
                 QJsonObject{{"family", "FaceID"}, {"device", 6}}}};
    void SetUp() override {
        ASSERT_TRUE(sim.started());
        writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0},
                            {2, "M2 (SB100DSP)", 2, 1},
                            {3, "Quorvex", 3, 2},
                            {4, "Finger Keeper 01", 4, 3},
                            {5, "Nideka X 659 U", 5, 4},
                            {6, "FaceID HanVon", 6, 5}});
    }
    // Runs the command under both of its names, plain and with --json: the
    // names give the same output and exit code. Returns the plain run.
    CliRun runBothNames(const QString& name, const QString& alias) {
        const CliRun plain = cli({name, "--settings", ini});
        const CliRun json = cli({name, "--settings", ini, "--json"});
        const CliRun plainAlias = cli({alias, "--settings", ini});
        const CliRun jsonAlias = cli({alias, "--settings", ini, "--json"});
        EXPECT_EQ(plainAlias.exitCode, plain.exitCode);
        EXPECT_EQ(plainAlias.out, plain.out);
        EXPECT_EQ(plainAlias.err, plain.err);
        EXPECT_EQ(jsonAlias.exitCode, json.exitCode);
        EXPECT_EQ(jsonAlias.out, json.out);
        const QJsonObject doc = QJsonDocument::fromJson(json.out.toUtf8()).object();
        EXPECT_EQ(doc["exitCode"].toInt(), plain.exitCode);
        EXPECT_EQ(doc["terminals"].toArray().size(), 6) << json.out.toStdString();
        return plain;
    }
};

TEST_F(EveryModelTest, ClockAndSetClockSetEveryTerminalsClock) {
    const CliRun r = runBothNames("clock", "set-clock");
    // Every clock is set; the M1 step of the Nideka terminal's two fails on the
    // emulator of that family, which warns that terminal alone.
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(r.out.count("  Fail.\n"), 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QString::fromUtf8("6 Ok. (1 uyarılı), 0 Fail.,"))) << r.out.toStdString();
    EXPECT_EQ(r.err.count("\n"), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8("5. terminal"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8("M1 (SBXPC) denetimiyle saat ayarı")))
        << r.err.toStdString();
    EXPECT_EQ(r.out.count("  Ok.\n"), 5) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QString::fromUtf8(" Saat & Tarih Ayarlandı."))) << r.out.toStdString();
    for (std::size_t i = 0; i < sim.size(); ++i) {
        SCOPED_TRACE(i);
        const QJsonObject s = sim.state(i);
        EXPECT_EQ(s["clockSetCount"].toInt(), 4) << "once in each of the four runs";
        EXPECT_EQ(s["clockOffset"].toInt(), 0);
        EXPECT_TRUE(s["enabled"].toBool());
        EXPECT_EQ(s["recordCount"].toInt(), i == 5 ? 0 : 3) << "nothing cleared";
        EXPECT_EQ(s["readMark"].toInt(), 0) << "nothing read";
        EXPECT_EQ(s["doorCommands"].toArray(), QJsonArray{});
    }
}

TEST_F(EveryModelTest, DoorAndOpenDoorOpenEveryDoorAModelHas) {
    const CliRun r = runBothNames("door", "open-door");
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(r.out.count("  Fail.\n"), 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(" 0 Fail.,")) << r.out.toStdString();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.count("  Ok.\n"), 3) << r.out.toStdString();
    const QJsonArray m1{3, 3, 3, 3}, oneThenFour{1, 4, 1, 4, 1, 4, 1, 4};
    const QJsonArray doors[] = {m1, oneThenFour, oneThenFour, {}, {}, {}};
    for (std::size_t i = 0; i < sim.size(); ++i) {
        SCOPED_TRACE(i);
        const QJsonObject s = sim.state(i);
        EXPECT_EQ(s["doorCommands"].toArray(), doors[i]);
        EXPECT_EQ(s["clockSetCount"].toInt(), 0);
        EXPECT_EQ(s["recordCount"].toInt(), i == 5 ? 0 : 3);
    }
    EXPECT_EQ(sim.state(5)["connectionsServed"].toInt(), 0) << "the FaceID door is not contacted";
}

} // namespace
} // namespace yoklama
