// yoklama-cli's commands of one terminal and its run history, as processes
// against termsim.
#include "collect/ReadJournal.h"
#include "support/CliFixture.h"
#include "support/FileGrowth.h"
#include "support/Termsim.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/types.h>

namespace yoklama {
namespace {

using test::CliRun;
using test::terminal;
using test::Termsim;
using CliTerminalTest = test::CliFixture;

QJsonObject withTemplate(QJsonObject t, int person, int finger, int size, int seed) {
    t["templates"] =
        QJsonArray{QJsonObject{{"person", person}, {"finger", finger}, {"size", size}, {"seed", seed}}};
    return t;
}

TEST_F(CliTerminalTest, AdminsOfTheChosenQuorvexOnly) {
    QJsonObject a = terminal("FP_CLOCK", 2, 0), b = terminal("FP_CLOCK", 3, 0);
    a["admins"] = QJsonArray{1, 2};
    b["admins"] = QJsonArray{5};
    Termsim sim({a, b, terminal("SBXPC", 1, 0)});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{4, "Quorvex", 2, 0}, {5, "Quorvex", 3, 1}, {6, "M1 (SBXPC)", 1, 2}});
    const CliRun r = cli({"admins", "--settings", ini, "--terminal", "4"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("  Quorvex  Ok.\n")) << r.out.toStdString();
    EXPECT_EQ(sim.state(0)["adminCount"].toInt(), 0);
    EXPECT_TRUE(sim.state(0)["enabled"].toBool());
    EXPECT_EQ(sim.state(1)["adminCount"].toInt(), 1) << "the other Quorvex keeps its administrators";

    const CliRun m1 = cli({"admins", "--settings", ini, "--terminal", "6"});
    EXPECT_EQ(m1.exitCode, 2);
    EXPECT_TRUE(m1.err.contains("bu modelde yönetici silme yok")) << m1.err.toStdString();
    EXPECT_EQ(sim.state(2)["connectionsServed"].toInt(), 0) << "not reached";
}

// The loop of docs/schedule.md: one terminal's template read, then written to
// every other terminal of its model, each read back the same.
TEST_F(CliTerminalTest, TemplateCopiedFromOneTerminalToTheOthers) {
    Termsim sim({withTemplate(terminal("FP_CLOCK", 1, 0), 1, 0, 354, 9), terminal("FP_CLOCK", 2, 0),
                 terminal("FP_CLOCK", 3, 0), withTemplate(terminal("SBXPC", 4, 0), 5, 1, 6917, 3)});
    ASSERT_TRUE(sim.started());
    writeSettings(
        sim, {{1, "Quorvex", 1, 0}, {2, "Quorvex", 2, 1}, {3, "Quorvex", 3, 2}, {4, "M1 (SBXPC)", 4, 3}});
    const QString source = dir.filePath("sablon.txt");
    CliRun r = cli({"enrol", "read", "--settings", ini, "--terminal", "1", "--file", source});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray templ = file("sablon.txt");
    EXPECT_EQ(templ.count('\n'), 354);
    for (const char* to : {"2", "3"}) {
        r = cli({"enrol", "write", "--settings", ini, "--terminal", to, "--file", source});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        r = cli({"enrol", "read", "--settings", ini, "--terminal", to});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.toUtf8(), templ) << "terminal " << to;
    }
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(sim.state(i)["enabled"].toBool()) << i;

    // The M1 one by its person and finger, its first 354 numbers through a pipe.
    r = cli({"enrol", "read", "--settings", ini, "--terminal", "4", "--person", "5", "--finger", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count('\n'), 6917);
    QProcess write;
    start(write, cliPath(), {"enrol", "write", "--settings", ini, "--terminal", "2"});
    write.write(r.out.toUtf8());
    write.closeWriteChannel();
    const CliRun written = finish(write);
    EXPECT_EQ(written.exitCode, 0) << written.err.toStdString();
    EXPECT_TRUE(written.out.contains("6917 satırın ilk 354'ü")) << written.out.toStdString();
    r = cli({"enrol", "read", "--settings", ini, "--terminal", "2"});
    EXPECT_EQ(r.out.split('\n').mid(0, 354),
              cli({"enrol", "read", "--settings", ini, "--terminal", "4", "--person", "5", "--finger", "1"})
                  .out.split('\n')
                  .mid(0, 354));

    // Nothing to send: an empty standard input leaves the terminal as it was.
    QProcess empty;
    start(empty, cliPath(), {"enrol", "write", "--settings", ini, "--terminal", "3"});
    empty.closeWriteChannel();
    const int served = sim.state(2)["connectionsServed"].toInt();
    EXPECT_EQ(finish(empty).exitCode, 2);
    EXPECT_EQ(sim.state(2)["connectionsServed"].toInt(), served);
}

// A template of either size: the M1 one outgrows the file's write buffer while
// it is written, the Quorvex one fits in it, so that its full disk is only
// told when the file is closed.
TEST_F(CliTerminalTest, ATemplateThatCannotBeWrittenLeavesTheOldFileWhole) {
    struct Case {
        const char* family;
        const char* model;
        int person, finger, size;
        QStringList chosen;
    };
    const Case cases[] = {
        {"SBXPC", "M1 (SBXPC)", 5, 1, 6917, {"--person", "5", "--finger", "1"}},
        {"FP_CLOCK", "Quorvex", 1, 0, 354, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Termsim sim({withTemplate(terminal(c.family, 1, 0), c.person, c.finger, c.size, 3)});
        ASSERT_TRUE(sim.started());
        writeSettings(sim, {{1, c.model, 1, 0}});
        const QString full = dir.filePath("full");
        ASSERT_TRUE(QDir().mkpath(full));
        // The old file is made on the small disk before it fills up.
        const QString script = QStringLiteral(
            "full=$1 cli=$2 ini=$3; shift 3\n"
            "mount -t tmpfs -o size=64k yoklama-test \"$full\" || exit 77\n"
            "printf 'eski\\n' > \"$full/t.txt\"; cat /dev/zero > \"$full/filler\" 2>/dev/null\n"
            "\"$cli\" enrol read --settings \"$ini\" --terminal 1 \"$@\" "
            "--file \"$full/t.txt\" --json; rc=$?\n"
            "cat \"$full/t.txt\" >&2; exit $rc\n");
        const CliRun r = run("unshare", QStringList{"--mount", "--propagation", "private", "sh", "-c", script,
                                                    "sh", full, cliPath(), ini} +
                                            c.chosen);
        if (r.exitCode == 77)
            GTEST_SKIP() << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("okunan şablon yazılamadı, eski dosya olduğu gibi kaldı"))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.endsWith("\neski\n")) << r.err.toStdString();
        const QJsonObject doc = QJsonDocument::fromJson(r.out.toUtf8()).object();
        EXPECT_FALSE(doc["template"]["written"].toBool(true));
        EXPECT_EQ(doc["template"]["lines"].toInt(), c.size);
        EXPECT_TRUE(sim.state(0)["enabled"].toBool());
    }
}

// Every run leaves one line, a run stopped by a signal too; the next run
// appends after it.
TEST_F(CliTerminalTest, HistoryKeepsAStoppedRunAndTheNextOne) {
    Termsim sim({terminal("SBXPC", 1, 300000)});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
    const QString log = dir.filePath("gecmis.log");
    QProcess p;
    start(p, cliPath(), {"collect", "--settings", ini, "--all", "--no-delete", "--log", log});
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(test::waitUntilFileHolds(dir.filePath("data.txt"), 1, p)) << "the run ended early";
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    const CliRun stopped = finish(p);
    EXPECT_EQ(stopped.exitCode, 4) << stopped.err.toStdString();
    const CliRun next = cli({"convert", "--settings", ini, "--log", log});
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();

    const QList<QByteArray> lines = file("gecmis.log").split('\n');
    ASSERT_EQ(lines.size(), 3) << file("gecmis.log").toStdString();
    const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(first["command"].toString(), "collect");
    EXPECT_EQ(first["exitCode"].toInt(), 4);
    EXPECT_EQ(first["stoppedBy"].toString(), "SIGINT");
    const qint64 written = file("data.txt").count("\r\n");
    EXPECT_EQ(first["lines"].toInteger(), written);
    EXPECT_EQ(first["terminals"][0]["lines"].toInteger(), written);
    EXPECT_EQ(first["terminals"][0]["outcome"].toString(), "failed");
    const QJsonObject second = QJsonDocument::fromJson(lines[1]).object();
    EXPECT_EQ(second["command"].toString(), "convert");
    EXPECT_EQ(second["inputs"].toArray().size(), 2);
    EXPECT_EQ(lines[2], "");
}

// A history on a full disk: the collection is whole in both files, the
// history holds no half line, and only the exit code says so.
TEST_F(CliTerminalTest, HistoryOnAFullDiskChangesNothingButTheExitCode) {
    Termsim sim({terminal("SBXPC", 1, 50)});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
    const QString full = dir.filePath("full");
    ASSERT_TRUE(QDir().mkpath(full));
    const CliRun r = cliOnTmpfs(full, "4k", true, {"gecmis.log"},
                                {"collect", "--settings", ini, "--log", full + "/gecmis.log"});
    if (r.exitCode == 77)
        GTEST_SKIP() << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 6) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("çalışma günlüğüne satır yazılamadı")) << r.err.toStdString();
    EXPECT_EQ(file("data.txt").count("\r\n"), 50);
    EXPECT_EQ(file("backup.txt"), file("data.txt"));
    const QByteArray log = file("gecmis.log");
    EXPECT_TRUE(log == "" || log == "<missing>") << log.toStdString();
}

// A line the file size limit cuts part-way is taken back whole: the history
// ends on its last whole line, and the next run appends after it.
TEST_F(CliTerminalTest, HistoryLineCutByTheFileSizeLimitIsTakenBack) {
    Termsim sim({terminal("SBXPC", 1, 5)});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}}, "scSil=0");
    const QString log = dir.filePath("gecmis.log");
    ASSERT_EQ(collect({"--log", log}).exitCode, 0);
    ASSERT_EQ(collect({"--log", log}).exitCode, 0) << "nothing new: a line of the same length follows";
    const QByteArray before = file("gecmis.log");
    const qsizetype lineLength = before.indexOf('\n') + 1;
    ASSERT_EQ(before.size(), 2 * lineLength);
    // Room for two thirds of the next line.
    const QString limit = QString::number(before.size() + lineLength * 2 / 3);
    const CliRun r =
        run("prlimit", {"--fsize=" + limit, cliPath(), "collect", "--settings", ini, "--log", log});
    // The limit keeps the journal of unfinished reads from its second slot
    // too, which every other update needs: the terminal is left as it was and
    // fails with that reason, which outranks the history's exit code.
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString(JournalFileName) + " yazılamadı")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("terminal devre dışı bırakılmadı ve okunmadı")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("çalışma günlüğüne satır yazılamadı")) << r.err.toStdString();
    EXPECT_EQ(file("gecmis.log"), before);
    EXPECT_TRUE(sim.state(0)["enabled"].toBool());
    // The terminal was never taken out of operation: the next run does not
    // tell that it may have been left disabled (before: it did, since the
    // limited run could not record that the terminal went back).
    const CliRun next = collect({"--log", log});
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_FALSE(next.err.contains("devre dışı")) << next.err.toStdString();
    const QList<QByteArray> lines = file("gecmis.log").split('\n');
    ASSERT_EQ(lines.size(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(QJsonDocument::fromJson(lines[i]).isNull()) << lines[i].toStdString();
}

} // namespace
} // namespace yoklama
