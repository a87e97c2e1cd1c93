/*
 * Runs the yoklama-cli program against a simulated terminal and checks what a collection leaves
 * behind: the data, backup and rejected-records files, the console output, the exit code and the
 * terminal's own state. Each test loads a Termsim with records and sometimes faults, writes
 * settings for it, runs the program and compares the results. Expected file contents are rebuilt
 * by lines() from the same JSON records the simulator was loaded with, so a file is compared byte
 * for byte. The simulator is started before writeSettings() gets it, and sim.state() is read after
 * the run.
 */
#include "support/CliFixture.h"
#include "support/FingerKeeperTerminals.h"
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
using test::fkTerminal;
using test::rec;
using test::Termsim;
using ::testing::HasSubstr;

// yoklama-cli against termsim: the whole frame through the real library.
class FingerKeeperCliTest : public test::CliFixture {
protected:
    // The lines of records as the regional separators render them.
    static QByteArray lines(int siraNo, const std::vector<QJsonObject>& recs, const char* d = "/",
                            const char* t = ":") {
        QByteArray out;
        for (const auto& r : recs) {
            // Splitting 2021-03-05T08:07:09 gives six parts, year to second. The code below uses
            // p[0] to p[5] without a check, so a record's time must have that full form.
            const QStringList p = r["time"].toString().split(QRegularExpression("[-T:]"));
            // For siraNo 3 and the first record of Three the line is
            // 003,0000004711,3,2021/03/05,08:07:09,2,1 with CR LF. Each arg() call fills the
            // lowest-numbered markers still left, so the calls must stay in this order. The call
            // with eight strings fills %4 to %11; %5 and %9 stand twice, so one argument puts the
            // separator in both places.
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
    // Useful only for a run made with --json: other output does not parse, and Qt then gives an
    // empty object instead of an error.
    static QJsonObject json(const CliRun& r) { return QJsonDocument::fromJson(r.out.toUtf8()).object(); }
};

// All three stamps lie after 2000, so none is rejected, and verify and inout differ in each
// record, so swapped columns would show. Tests below rely on there being three (a readMark of 3,
// three CR LF, a recordCount of 3); adding a record here means changing those numbers.
const std::vector<QJsonObject> Three = {rec(4711, "2021-03-05T08:07:09", 2, 1),
                                        rec(12, "2021-11-10T17:30:00", 15, 0),
                                        rec(99, "2026-12-01T23:59:59", 1, 1)};

// lines() takes a vector and fkTerminal() a JSON array. The order is kept, and the byte comparison
// of the files depends on that.
QJsonArray array(const std::vector<QJsonObject>& v) {
    QJsonArray a;
    for (const auto& o : v)
        a.append(o);
    return a;
}

TEST_F(FingerKeeperCliTest, CollectsNewThenAllRecordsAndClearsByteForByte) {
    Termsim sim({fkTerminal(5, array(Three))});
    ASSERT_TRUE(sim.started());
    // Number 3 and device number 5 differ, so the expected lines also prove that 3, not the device
    // number, is printed in the first and third fields.
    writeSettings(sim, {{3, "Finger Keeper 01", 5, 0}});
    CliRun r = collect({}, {"LC_ALL=C"});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(file("data.txt"), lines(3, Three));
    EXPECT_EQ(file("backup.txt"), lines(3, Three));
    EXPECT_TRUE(r.out.contains(" Kayıtlar AKTARILDI.\n")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("Bağlanıyor")) << "progress texts only with --verbose";
    QJsonObject s = sim.state(0);
    // The mark now stands after all three records, which is why the next plain run finds nothing
    // new.
    EXPECT_EQ(s["readMark"].toInt(), 3);
    EXPECT_EQ(s["clockSetCount"].toInt(), 1) << "every collection sets the clock";
    EXPECT_TRUE(s["enabled"].toBool());

    // Nothing new: " Aktarılacak Kayıt YOK." after good connection steps is a success.
    r = collect({"--json"}, {"LC_ALL=C"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject t = json(r)["terminals"].toArray()[0].toObject();
    EXPECT_EQ(t["status"].toString(), " Aktarılacak Kayıt YOK.");
    // AMissingLibraryIsAFailureWithItsReason expects the same status text with the outcome
    // "failed". The outcome and the exit code, not the status, tell an empty read from a failed
    // one.
    EXPECT_EQ(t["outcome"].toString(), "ok");
    // These are the lines of the first run: a run that finds nothing new adds nothing to the file.
    EXPECT_EQ(file("data.txt").count("\r\n"), 3);

    // --all reads the records again although the mark is past them. The data file is appended to,
    // so the same three lines then stand in it twice, and --delete leaves the terminal empty.
    r = collect({"--all", "--delete"}, {"LC_ALL=C"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(file("data.txt"), lines(3, Three) + lines(3, Three));
    s = sim.state(0);
    EXPECT_EQ(s["recordCount"].toInt(), 0);
    EXPECT_TRUE(s["enabled"].toBool());
}

TEST_F(FingerKeeperCliTest, TurkishLocaleSeparatesTheDateWithDashes) {
    Termsim sim({fkTerminal(1, array(Three))});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "Finger Keeper 01", 1, 0}});
    // The locale in the program's environment decides the separators. The first record becomes
    // 001,0000004711,1,2021-03-05,08:07:09,2,1: dashes in the date, colons still in the time.
    const CliRun r = collect({}, {"LC_ALL=tr_TR.UTF-8"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(file("data.txt"), lines(1, Three, "-", ":"));
}

TEST_F(FingerKeeperCliTest, StampsUpTo2000AreLeftOutAndReported) {
    // The limit is the first second of 2000, and that second itself is left out: record 1 falls on
    // it, record 2 comes one second later and is kept, record 3 lies before it. Hence skipped is 2
    // and lines is 1 below.
    const std::vector<QJsonObject> recs = {rec(1, "2000-01-01T00:00:00"), rec(2, "2000-01-01T00:00:01"),
                                           rec(3, "1999-06-15T12:00:00")};
    Termsim sim({fkTerminal(1, array(recs))});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "Finger Keeper 01", 1, 0}});
    const CliRun r = collect({"--json", "--delete"}, {"LC_ALL=C"});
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
    // In the blocked case only recs[0] reaches the files. Record 12 is the first that needs the
    // rejected-records file; opening it fails and the loop ends there, so the good record 15 is
    // not written either and all 5 stay on the terminal.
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
        // Both cases share one folder and the program appends to its files, so lines of the first
        // case would otherwise spoil the comparison in the second.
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
        if (c.blocked) {
            ASSERT_TRUE(QDir(dir.path()).rmdir("reddedilen.txt"));
        } else {
            EXPECT_EQ(file("reddedilen.txt"), lines(1, lost));
            // The 3 skipped and the 2 written records add up to the 5 on the terminal, so none is
            // lost without being counted.
            EXPECT_EQ(t["skipped"].toInt(), 3);
            EXPECT_EQ(t["lines"].toInt(), 2);
            EXPECT_THAT(t["reason"].toString().toStdString(), HasSubstr("3 kayıt dosyalara yazılmadı, "));
            // The name must be free again, or the mkdir of the blocked case would fail.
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
    // The mark stays at 0 although the records were written, so the terminal still counts them as
    // new.
    EXPECT_EQ(sim.state(0)["readMark"].toInt(), 0);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    // The status keeps its success text here; the colon after it introduces the reason, and the
    // exit code of 1 marks the run as not clean.
    EXPECT_THAT(r.err.toStdString(), HasSubstr("Kayıtlar AKTARILDI.: "));
}

// The failures, each with its status, its reason on standard error, what was
// written, and a terminal left enabled with its records.
TEST_F(FingerKeeperCliTest, FailuresAreToldAndClearNothing) {
    // The lines column shows how far a run got. A refused clock gives 0 because the clock is set
    // before the records are read; a refused clear gives 3 because the files are written before
    // the clear is tried.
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
        QFile::remove(dir.filePath("data.txt"));
        QFile::remove(dir.filePath("backup.txt"));
        Termsim sim({fkTerminal(1, array(Three), c.faults)});
        ASSERT_TRUE(sim.started());
        writeSettings(sim, {{1, "Finger Keeper 01", 1, 0}});
        // Every case asks for --delete, so the recordCount of 3 below shows that the failure kept
        // the records, not that no clear was requested.
        const CliRun r = collect(QStringList{"--delete"} + c.args, {"LC_ALL=C"});
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.status))) << r.out.toStdString();
        EXPECT_THAT(r.err.toStdString(), HasSubstr(c.reason));
        EXPECT_EQ(file("data.txt").count("\r\n"), c.lines);
        // For the two cases with "refuse" only the output, the exit code and the data file are
        // checked.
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
    // Exit code 77 becomes a skip that shows the run's standard error. The check stands before the
    // expectations, which would otherwise report such a run as a failure.
    if (r.exitCode == 77)
        GTEST_SKIP() << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains(" Bağlantı YOK.")) << r.out.toStdString();
    EXPECT_THAT(r.err.toStdString(), HasSubstr("Hata : "));
    // --delete was given, yet all three records remain: after a failed write the terminal is not
    // cleared.
    EXPECT_EQ(sim.state(0)["recordCount"].toInt(), 3);
    EXPECT_TRUE(sim.state(0)["enabled"].toBool());
}

// A data file that cannot be opened ends the run (exit 3) with the terminal
// already back in operation; the next terminal is not collected.
TEST_F(FingerKeeperCliTest, AnUnopenableFileEndsTheRunWithTheTerminalReleased) {
    Termsim sim({fkTerminal(1, array(Three)), fkTerminal(2, array(Three))});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "Finger Keeper 01", 1, 0}, {2, "Finger Keeper 01", 2, 1}});
    // The folder is never created, so the data file in it cannot be opened.
    dataFileAt(dir.filePath("no-such-folder/"), "data.txt");
    const CliRun r = collect({"--json"}, {"LC_ALL=C"});
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    EXPECT_THAT(r.err.toStdString(), HasSubstr("no-such-folder"));
    EXPECT_TRUE(sim.state(0)["enabled"].toBool());
    // A mark of 0 means the records still count as new and a later run can fetch them.
    EXPECT_EQ(sim.state(0)["readMark"].toInt(), 0);
    EXPECT_EQ(sim.state(1)["clockSetCount"].toInt(), 0) << "the second terminal was not started";
}

TEST_F(FingerKeeperCliTest, AMissingLibraryIsAFailureWithItsReason) {
    // A copy of yoklama-cli in a folder of its own, without FKAttend.dll beside it.
    QTemporaryDir bin;
    ASSERT_TRUE(QFile::copy(cliPath(), bin.filePath("yoklama-cli")));
    // The copy needs the execute permission of the original, or it could not be started at all.
    QFile::setPermissions(bin.filePath("yoklama-cli"), QFile::permissions(cliPath()));
    // The terminal is up and holds records, so the failure expected below comes from the library
    // and not from the connection.
    Termsim sim({fkTerminal(1, array(Three))});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "Finger Keeper 01", 1, 0}});
    const CliRun r = run(bin.filePath("yoklama-cli"), {"collect", "--settings", ini, "--json"}, {"LC_ALL=C"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    const QJsonObject t = json(r)["terminals"].toArray()[0].toObject();
    EXPECT_EQ(t["status"].toString(), " Aktarılacak Kayıt YOK.");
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
    // Only the environment variable is added to the earlier call, so the trace gets through even
    // with --quiet.
    r = collect({"--quiet"}, {"LC_ALL=C", "YOKLAMA_TRACE=1"});
    EXPECT_TRUE(r.err.contains("][Lumetra.create]-" + QString(72, '+'))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("][Lumetra.destroy]-" + QString(72, '-')));
}

} // namespace
} // namespace yoklama
