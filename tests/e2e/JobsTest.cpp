// yoklama-cli --jobs: terminals worked at once into one pair of record files.
// What a walk one terminal after another gives, the parallel walk gives too:
// the same lines, both files equal, every line whole, the same account of the
// run; and a terminal that fails, hangs, is killed or stopped touches no other.
#include "platform/Dispatch.h"
#include "runs/TableRuns.h"
#include "runs/TerminalPool.h"
#include "support/CliFixture.h"
#include "support/FakeWindow.h"
#include "support/FileGrowth.h"
#include "support/FingerKeeperTerminals.h"
#include "support/PtyRun.h"
#include "support/Termsim.h"
#include "support/ThreadNotingFactory.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <mutex>

namespace yoklama {
namespace {

using test::CliRun;
using test::terminal;
using test::Termsim;

// A record line of any layout: the first field the terminal's siraNo, then
// the person, whole up to its line end.
const QRegularExpression WholeLine(R"(^\d{3},\d{6,10},\d+,\d{4}/\d{2}/\d{2},\d{2}:\d{2}:\d{2}(,\d+,\d+)?$)");

// The lines of a file, each checked to be whole.
QList<QByteArray> wholeLines(const QByteArray& content, const char* name) {
    QList<QByteArray> lines;
    if (content.isEmpty() || content == "<missing>")
        return lines;
    EXPECT_TRUE(content.endsWith("\r\n")) << name << " ends in half a line";
    lines = content.split('\n');
    lines.removeLast();
    for (auto& l : lines) {
        EXPECT_TRUE(l.endsWith('\r')) << name << ": " << l.toStdString();
        l.chop(1);
        EXPECT_TRUE(WholeLine.match(QString::fromLatin1(l)).hasMatch()) << name << ": " << l.toStdString();
    }
    return lines;
}

QList<QByteArray> sorted(QList<QByteArray> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The records of every terminal of the run, as their lines begin: how many
// lines of each siraNo a file holds.
std::map<int, int> linesPerTerminal(const QList<QByteArray>& lines) {
    std::map<int, int> n;
    for (const QByteArray& l : lines)
        ++n[l.left(3).toInt()];
    return n;
}

class JobsTest : public test::CliFixture {
protected:
    // Moves the record files of a run aside, under a name of its own.
    void keepAs(const QString& prefix) {
        for (const char* name : {"data.txt", "backup.txt", "reddedilen.txt", "yarim-aktarimlar.jnl"}) {
            QFile::remove(dir.filePath(prefix + name));
            QFile::rename(dir.filePath(name), dir.filePath(prefix + name));
        }
    }
};

QJsonArray fkRecords(int n, int rejected) {
    QJsonArray records;
    for (int i = 0; i < n; ++i) {
        const QString time = QStringLiteral("2021-03-%1T08:%2:%3")
                                 .arg(1 + i / 3600 % 28, 2, 10, QChar('0'))
                                 .arg(i / 60 % 60, 2, 10, QChar('0'))
                                 .arg(i % 60, 2, 10, QChar('0'));
        records.append(test::rec(100 + i, time.toLatin1().constData()));
    }
    for (int i = 0; i < rejected; ++i)
        records.append(test::rec(900 + i, "1999-12-31T23:59:59"));
    return records;
}

// Two terminals of every model, answering a little late so that they overlap,
// collected one after another and eight at once, with both Quorvex layouts:
// the same lines in both runs (the rejected records too), both files byte for
// byte equal, the same status lines and summary, the same document.
class SameLinesTest : public JobsTest, public ::testing::WithParamInterface<int> {};

TEST_P(SameLinesTest, EightAtOnceGiveTheLinesOfOneAfterAnother) {
    const int desen = GetParam();
    QJsonArray terminals;
    const char* families[] = {"SBXPC", "SB100DSPC", "FP_CLOCK", "FK524PXN"};
    for (int copy = 0; copy < 2; ++copy) {
        for (int f = 0; f < 4; ++f) {
            QJsonObject t = terminal(families[f], 1, 3000 + 100 * f, 7 * copy + f + 1);
            t["faults"] = QJsonObject{{"delayMs", 20}};
            terminals.append(t);
        }
        terminals.append(test::fkTerminal(1, fkRecords(2000, 3 + copy), QJsonObject{{"delayMs", 20}}));
    }
    Termsim sim(terminals);
    ASSERT_TRUE(sim.started());
    const char* models[] = {"M1 (SBXPC)", "M2 (SB100DSP)", "Quorvex", "Nideka X 659 U", "Finger Keeper 01"};
    std::vector<test::CliReader> readers;
    for (std::size_t i = 0; i < 10; ++i)
        readers.push_back({static_cast<int>(i + 1), models[i % 5], 1, i});
    writeSettings(sim, readers, QStringLiteral("desen=%1").arg(desen));

    const CliRun one = collect({"--all", "--no-delete"});
    EXPECT_EQ(one.exitCode, 1) << "the rejected records warn: " << one.err.toStdString();
    keepAs("one-");
    const CliRun oneJson = collect({"--all", "--no-delete", "--json"});
    keepAs("one-json-");
    const CliRun eightJson = collect({"--all", "--no-delete", "--jobs", "8", "--json"});
    keepAs("eight-json-");
    const CliRun eight = collect({"--all", "--no-delete", "--jobs", "8"});
    const QByteArray data = file("data.txt");
    const QByteArray backup = file("backup.txt");
    const QByteArray rejected = file("reddedilen.txt");

    EXPECT_EQ(eight.exitCode, one.exitCode) << eight.err.toStdString();
    EXPECT_EQ(eight.out.toStdString(), one.out.toStdString()) << "status lines and summary in table order";
    EXPECT_EQ(eight.err.toStdString(), one.err.toStdString());
    EXPECT_EQ(eightJson.out.toStdString(), oneJson.out.toStdString());
    EXPECT_TRUE(data == backup) << "the two files differ";
    const QList<QByteArray> oneLines = wholeLines(file("one-data.txt"), "one-data.txt");
    const QList<QByteArray> lines = wholeLines(data, "data.txt");
    EXPECT_EQ(oneLines.size(), 2 * (3000 + 3100 + 3200 + 3300 + 2000));
    EXPECT_TRUE(sorted(lines) == sorted(oneLines)) << "other lines";
    EXPECT_TRUE(lines != oneLines) << "the terminals were collected one after another";
    EXPECT_EQ(linesPerTerminal(lines), linesPerTerminal(oneLines));
    EXPECT_TRUE(sorted(wholeLines(rejected, "reddedilen.txt")) ==
                sorted(wholeLines(file("one-reddedilen.txt"), "one-reddedilen.txt")));
    EXPECT_EQ(rejected.count('\n'), 7);
    for (std::size_t i = 0; i < sim.size(); ++i) {
        EXPECT_TRUE(sim.state(i)["enabled"].toBool()) << i;
        EXPECT_GT(sim.state(i)["recordCount"].toInt(), 0) << "nothing cleared";
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SameLinesTest, ::testing::Values(1, 2),
                         [](const auto& p) { return "desen" + std::to_string(p.param); });

// A dropped connection, a refused and a blackholed terminal among terminals
// that answer: each fails with its own reason, is left in operation and keeps
// its records, and the others are collected and cleared as if alone.
TEST_F(JobsTest, FailingTerminalsAmongRunningOnesTouchNoOther) {
    QJsonObject dropped = terminal("SB100DSPC", 1, 500, 3);
    dropped["faults"] = QJsonObject{{"dropAfter", 100}, {"delayMs", 20}};
    QJsonObject refusing = terminal("FP_CLOCK", 1, 50, 4);
    refusing["faults"] = QJsonObject{{"refuse", true}};
    QJsonObject blackhole = terminal("FK524PXN", 1, 50, 5);
    blackhole["faults"] = QJsonObject{{"blackhole", true}};
    QJsonObject slow1 = terminal("SBXPC", 1, 2000, 1), slow2 = terminal("SBXPC", 1, 2000, 2);
    slow1["faults"] = slow2["faults"] = QJsonObject{{"delayMs", 20}};
    Termsim sim({slow1, dropped, refusing, blackhole, slow2,
                 test::fkTerminal(1, fkRecords(1500, 0), QJsonObject{{"delayMs", 20}})});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0},
                        {2, "M2 (SB100DSP)", 1, 1},
                        {3, "Quorvex", 1, 2},
                        {4, "Nideka X 659 U", 1, 3},
                        {5, "M1 (SBXPC)", 1, 4},
                        {6, "Finger Keeper 01", 1, 5}});
    const CliRun r = collect({"--new", "--delete", "--jobs", "6"}, {"YOKLAMA_TERMINAL_TIMEOUT_MS=1500"});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
    const QStringList status = r.out.split('\n').filter(QRegularExpression("^  \\d  "));
    ASSERT_EQ(status.size(), 6) << r.out.toStdString();
    const char* ends[] = {"  Ok.", "  Fail.", "  Fail.", "  Fail.", "  Ok.", " Kayıtlar AKTARILDI."};
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(status[i].startsWith(QStringLiteral("  %1  ").arg(i + 1)))
            << "table order: " << r.out.toStdString();
        EXPECT_TRUE(status[i].endsWith(QString::fromUtf8(ends[i]))) << status[i].toStdString();
    }
    const auto reason = [&r](int n) {
        const QRegularExpression line(QStringLiteral("^yoklama-cli: %1\\. terminal .*$").arg(n),
                                      QRegularExpression::MultilineOption);
        return line.match(r.err).captured(0);
    };
    EXPECT_TRUE(reason(3).contains(QString::fromLocal8Bit(std::strerror(ECONNREFUSED))))
        << reason(3).toStdString();
    EXPECT_TRUE(reason(4).contains("yanıt vermedi (1500 ms)")) << reason(4).toStdString();
    EXPECT_FALSE(reason(2).isEmpty());
    for (int n : {1, 5, 6})
        EXPECT_EQ(reason(n), "") << n;

    const int kept[] = {0, 500, 50, 50, 0, 0};
    for (std::size_t i = 0; i < sim.size(); ++i) {
        SCOPED_TRACE(i);
        if (i == 2)
            continue; // refusing every connection, its state too: never reached
        const QJsonObject s = sim.state(i);
        EXPECT_TRUE(s["enabled"].toBool());
        EXPECT_EQ(s["recordCount"].toInt(), kept[i]);
    }
    const QByteArray data = file("data.txt");
    EXPECT_TRUE(data == file("backup.txt")) << "the two files differ";
    const std::map<int, int> per = linesPerTerminal(wholeLines(data, "data.txt"));
    EXPECT_EQ(per.at(1), 2000);
    EXPECT_EQ(per.at(5), 2000);
    EXPECT_EQ(per.at(6), 1500);
    EXPECT_LE(per.count(2) ? per.at(2) : 0, 100) << "the dropped read's lines, no more";
    EXPECT_EQ(per.count(3) + per.count(4), 0u);
}

// A kill and a stop signal while terminals are worked at once, then a healthy
// run: the journal picks each terminal's lines out of the interleaved files,
// so every record is in both files once, whole, none lost and none doubled.
struct CutCase {
    const char* name;
    int signal;
};

class CutTest : public JobsTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutTest, CutRunThenHealthyRunWritesEveryRecordOnce) {
    constexpr int Records = 150'000;
    Termsim sim({terminal("SBXPC", 1, Records, 1), terminal("SB100DSPC", 1, Records, 2),
                 terminal("FK524PXN", 1, Records, 3), terminal("SBXPC", 1, Records, 4)});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0},
                        {2, "M2 (SB100DSP)", 1, 1},
                        {3, "Nideka X 659 U", 1, 2},
                        {4, "M1 (SBXPC)", 1, 3}});
    // What the terminals hold, read without moving anything on them.
    ASSERT_EQ(collect({"--all", "--no-delete", "--jobs", "4"}).exitCode, 0);
    const QList<QByteArray> held = sorted(wholeLines(file("data.txt"), "data.txt"));
    keepAs("held-");
    QProcess p;
    start(p, cliPath(), {"collect", "--settings", ini, "--new", "--delete", "--jobs", "4"});
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(test::waitUntilFileHolds(dir.filePath("data.txt"), 6'000'000, p)) << "the run ended first";
    ASSERT_EQ(p.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(p.processId()), GetParam().signal);
    const CliRun cut = finish(p);
    if (GetParam().signal == SIGKILL) {
        EXPECT_EQ(cut.exitCode, -2);
    } else {
        EXPECT_EQ(cut.exitCode, 4) << cut.err.toStdString();
        EXPECT_EQ(cut.out.count("  Fail.\n"), 4) << "every running terminal stops: " << cut.out.toStdString();
        for (std::size_t i = 0; i < sim.size(); ++i)
            EXPECT_TRUE(sim.state(i)["enabled"].toBool()) << i;
    }
    const std::map<int, int> before = linesPerTerminal(wholeLines(file("data.txt"), "data.txt"));
    EXPECT_GT(before.size(), 1u) << "terminals were written at once";
    for (std::size_t i = 0; i < sim.size(); ++i)
        EXPECT_EQ(sim.state(i)["recordCount"].toInt(), Records) << "nothing cleared";

    const CliRun healthy = collect({"--new", "--delete", "--jobs", "4"});
    EXPECT_EQ(healthy.exitCode, 1) << "what the cut run wrote is told: " << healthy.err.toStdString();
    EXPECT_TRUE(healthy.err.contains("zaten dosyalardaydı; yeniden yazılmadı")) << healthy.err.toStdString();
    const QByteArray data = file("data.txt");
    EXPECT_TRUE(data == file("backup.txt")) << "the two files differ";
    const QList<QByteArray> lines = wholeLines(data, "data.txt");
    EXPECT_EQ(held.size(), 4 * Records);
    EXPECT_TRUE(sorted(lines) == held) << "a record lost or doubled";
    const std::map<int, int> per = linesPerTerminal(lines);
    for (int t = 1; t <= 4; ++t)
        EXPECT_EQ(per.at(t), Records) << t;
    for (std::size_t i = 0; i < sim.size(); ++i) {
        EXPECT_EQ(sim.state(i)["recordCount"].toInt(), 0) << i;
        EXPECT_TRUE(sim.state(i)["enabled"].toBool()) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, CutTest,
                         ::testing::Values(CutCase{"kill", SIGKILL}, CutCase{"term", SIGTERM}),
                         [](const auto& p) { return std::string(p.param.name); });

// A read of new records over terminals worked at once, killed, then a read of
// all records: the other terminal's lines stand before a terminal's first own
// line in its piece, and the piece is still found by that line; every record
// is in both files once.
TEST_F(JobsTest, ReadOfAllRecordsAfterAKilledParallelReadOfNewRecordsDoublesNoLine) {
    constexpr int Records = 100'000;
    QJsonObject first = terminal("SBXPC", 1, Records, 1), second = terminal("SBXPC", 1, Records, 2);
    // Records a run before these delivered: a read of new records begins
    // after them, a read of all records with them.
    first["readMark"] = second["readMark"] = 1000;
    Termsim sim({first, second});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}, {2, "M1 (SBXPC)", 1, 1}});
    ASSERT_EQ(collect({"--all", "--no-delete", "--jobs", "2"}).exitCode, 0);
    const QList<QByteArray> held = sorted(wholeLines(file("data.txt"), "data.txt"));
    ASSERT_EQ(held.size(), 2 * Records);
    keepAs("held-");
    QProcess p;
    start(p, cliPath(), {"collect", "--settings", ini, "--new", "--no-delete", "--jobs", "2"});
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(test::waitUntilFileHolds(dir.filePath("data.txt"), 2'000'000, p)) << "the run ended first";
    ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
    finish(p);
    const std::map<int, int> before = linesPerTerminal(wholeLines(file("data.txt"), "data.txt"));
    ASSERT_EQ(before.size(), 2u) << "both terminals were written at once";

    const CliRun all = collect({"--all", "--no-delete", "--jobs", "2"});
    EXPECT_EQ(all.exitCode, 1) << all.err.toStdString();
    EXPECT_EQ(all.err.count("zaten dosyalardaydı; yeniden yazılmadı"), 2) << all.err.toStdString();
    const QByteArray data = file("data.txt");
    EXPECT_TRUE(data == file("backup.txt")) << "the two files differ";
    EXPECT_TRUE(sorted(wholeLines(data, "data.txt")) == held) << "a record lost or doubled";
}

// A disk that fills while terminals are worked at once: the terminal whose line
// was refused and every one that writes after it fail with the disk's reason,
// none is cleared, the files hold whole lines only; with room again every
// record is collected.
TEST_F(JobsTest, AFullDiskFailsEveryTerminalThatWritesAfterIt) {
    Termsim sim(
        {terminal("SBXPC", 1, 3000, 1), terminal("SBXPC", 1, 3000, 2), terminal("SB100DSPC", 1, 3000, 3)});
    ASSERT_TRUE(sim.started());
    const QString folder = dir.filePath("full");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}, {2, "M1 (SBXPC)", 1, 1}, {3, "M2 (SB100DSP)", 1, 2}});
    ASSERT_EQ(collect({"--all", "--no-delete", "--jobs", "3"}).exitCode, 0);
    const QList<QByteArray> held = sorted(wholeLines(file("data.txt"), "data.txt"));
    keepAs("held-");
    dataFileAt(folder + "/", "data.txt");
    editSettings("backup=" + dir.path() + "/", "backup=" + folder + "/");
    const CliRun r = cliOnTmpfs(folder, "96k", false, {"data.txt", "backup.txt", "yarim-aktarimlar.jnl"},
                                {"collect", "--settings", ini, "--delete", "--jobs", "3"});
    if (r.exitCode == 77)
        GTEST_SKIP() << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(r.out.count("  Fail.\n"), 3) << r.out.toStdString();
    const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));
    for (int n = 1; n <= 3; ++n) {
        const QRegularExpression line(QStringLiteral("^yoklama-cli: %1\\. terminal .*$").arg(n),
                                      QRegularExpression::MultilineOption);
        const QString why = line.match(r.err).captured(0);
        EXPECT_TRUE(why.contains(full)) << why.toStdString();
    }
    EXPECT_TRUE(r.err.contains(QString::fromUtf8("bu çalışmada bir satırı alamadı"))) << r.err.toStdString();
    for (std::size_t i = 0; i < sim.size(); ++i) {
        EXPECT_EQ(sim.state(i)["recordCount"].toInt(), 3000) << "nothing cleared";
        EXPECT_TRUE(sim.state(i)["enabled"].toBool());
    }
    const QList<QByteArray> data = wholeLines(file("data.txt"), "data.txt");
    const QList<QByteArray> backup = wholeLines(file("backup.txt"), "backup.txt");
    ASSERT_GT(backup.size(), 0);
    EXPECT_LE(data.size() - backup.size(), 1) << "the files drifted apart";
    EXPECT_TRUE(data.mid(0, backup.size()) == backup);

    // With room again, the same files: every record there, whole, once.
    QFile::copy(dir.filePath("data.txt"), folder + "/data.txt");
    QFile::copy(dir.filePath("backup.txt"), folder + "/backup.txt");
    QFile::copy(dir.filePath("yarim-aktarimlar.jnl"), folder + "/yarim-aktarimlar.jnl");
    const CliRun healthy = collect({"--new", "--delete", "--jobs", "3"});
    EXPECT_EQ(healthy.exitCode, 1) << "the mend and the lines already there are told";
    const QByteArray healed = [&] {
        QFile f(folder + "/data.txt");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QFile b(folder + "/backup.txt");
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_TRUE(healed == b.readAll()) << "the two files differ";
    const QList<QByteArray> lines = wholeLines(healed, "data.txt");
    EXPECT_TRUE(sorted(lines) == held) << "a record lost or doubled";
    const std::map<int, int> per = linesPerTerminal(lines);
    for (int t = 1; t <= 3; ++t)
        EXPECT_EQ(per.at(t), 3000) << t;
    for (std::size_t i = 0; i < sim.size(); ++i)
        EXPECT_EQ(sim.state(i)["recordCount"].toInt(), 0) << i;
}

// At a terminal, one line shows the terminals at work, their records so far
// and their rate; it is cleared before each status line, and what stays on
// the screen is what the run prints into pipes.
TEST_F(JobsTest, OneProgressLineShowsTheTerminalsAtWork) {
    QJsonObject a = terminal("SBXPC", 1, 20000, 1), b = terminal("SB100DSPC", 1, 20000, 2);
    a["faults"] = b["faults"] = QJsonObject{{"delayMs", 300}};
    Termsim sim({a, b});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}, {2, "M2 (SB100DSP)", 1, 1}}, "scSil=0");
    const CliRun piped = collect({"--all", "--jobs", "2"});
    ASSERT_EQ(piped.exitCode, 0) << piped.err.toStdString();
    EXPECT_FALSE(piped.err.contains('\r')) << "no progress into a pipe";
    keepAs("piped-");

    const QStringList env{"XDG_CONFIG_HOME=" + dir.filePath("config")};
    const test::PtyRun tty =
        test::runOnPty(cliPath(), {"collect", "--settings", ini, "--all", "--jobs", "2"}, env);
    ASSERT_EQ(tty.exitCode, 0) << tty.screen.toStdString();
    const QString screen = QString::fromUtf8(tty.screen);
    EXPECT_NE(screen.indexOf(QRegularExpression("\r  2 terminal çalışıyor: [0-9.]+ kayıt")), -1)
        << tty.screen.toStdString();
    for (int i = 0; i < 2; ++i) {
        const QString status =
            QStringLiteral("%1  %2:%3  ").arg(i + 1, 3).arg(sim.at(i).host).arg(sim.at(i).port);
        const qsizetype line = screen.indexOf(status);
        ASSERT_GT(line, 0) << tty.screen.toStdString();
        EXPECT_TRUE(QRegularExpression("(\r +\r|\n)$").match(screen.left(line)).hasMatch())
            << "cleared before the status line: " << screen.left(line).right(200).toStdString();
    }
    const QString kept =
        QString::fromUtf8(tty.screen).remove(QRegularExpression("\r[^\r\n]*(?=\r)")).remove('\r');
    EXPECT_EQ(kept.toStdString(), (piped.out + piped.err).toStdString());
}

// A stop while two of three terminals run: both stop at a record boundary,
// back in operation and not cleared, and the third is never started.
TEST_F(JobsTest, AStopStartsNoNewTerminal) {
    constexpr int Records = 300'000;
    Termsim sim(
        {terminal("SBXPC", 1, Records, 1), terminal("SBXPC", 1, Records, 2), terminal("SBXPC", 1, 10, 3)});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}, {2, "M1 (SBXPC)", 1, 1}, {3, "M1 (SBXPC)", 1, 2}});
    QProcess p;
    start(p, cliPath(), {"collect", "--settings", ini, "--new", "--delete", "--jobs", "2"});
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(test::waitUntilFileHolds(dir.filePath("data.txt"), 2'000'000, p)) << "the run ended first";
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    const CliRun stopped = finish(p);
    EXPECT_EQ(stopped.exitCode, 4) << stopped.err.toStdString();
    EXPECT_EQ(stopped.out.count("  Fail.\n"), 2) << stopped.out.toStdString();
    EXPECT_TRUE(stopped.err.contains(QString::fromUtf8("1 terminale başlanmadı")))
        << stopped.err.toStdString();
    for (std::size_t i = 0; i < 2; ++i) {
        const QJsonObject s = sim.state(i);
        EXPECT_TRUE(s["enabled"].toBool()) << i;
        EXPECT_EQ(s["recordCount"].toInt(), Records) << "nothing cleared";
        EXPECT_EQ(s["readMark"].toInt(), 0) << "nothing counted as delivered";
    }
    EXPECT_EQ(sim.state(2)["connectionsServed"].toInt(), 0) << "the third terminal was started";
    const QByteArray data = file("data.txt");
    EXPECT_TRUE(data == file("backup.txt")) << "the two files differ";
    wholeLines(data, "data.txt");
}

// A view per terminal that keeps only the final status, for a walk run in the
// test's own process.
class StatusView final : public ResultView {
public:
    void setStatus(int, const QString& text) override { status = text; }
    void reportResult(int, const TerminalResult&) override {}
    void logLine(std::string_view) override {}
    void logErrorLine(std::string_view) override {}
    void logNoticeLine(std::string_view) override {}
    void clearLog() override {}
    void warningBox(const QString&, const QString&) override {}
    void setCurrentRow(int) override {}
    void pumpMessages() override {}
    QString status;
};

class StatusWorkers final : public TerminalWorkers {
public:
    explicit StatusWorkers(int jobs) : m_jobs(jobs) {}
    int jobs() const override { return m_jobs; }
    std::unique_ptr<ResultView> viewFor(int) override { return std::make_unique<StatusView>(); }
    void ended(int index, ResultView* view) override {
        statuses[index] = view != nullptr ? static_cast<StatusView*>(view)->status : QString();
    }
    std::map<int, QString> statuses;

private:
    int m_jobs;
};

// Each terminal worked at once has its own SDK instance, created, called and
// freed on that terminal's thread, never on the walk's: a control is never
// used from another thread than the one it was made on.
TEST_F(JobsTest, EachTerminalsControlLivesOnItsOwnThread) {
    QJsonArray terminals;
    for (int i = 0; i < 4; ++i) {
        QJsonObject t = terminal("SBXPC", 1, 200, i + 1);
        t["faults"] = QJsonObject{{"delayMs", 20}};
        terminals.append(t);
    }
    Termsim sim(terminals);
    ASSERT_TRUE(sim.started());
    test::ThreadNotingFactory noting(std::make_shared<platform::ControlHost>());
    std::vector<std::string> events;
    test::FakeWindow w(noting, events);
    for (int i = 0; i < 4; ++i) {
        TReader r;
        r.siraNo = i + 1;
        r.IP = sim.at(static_cast<std::size_t>(i)).host;
        r.Port = sim.at(static_cast<std::size_t>(i)).port;
        r.model = "M1 (SBXPC)";
        w.table.push_back(r);
    }
    w.folder = w.bfolder = dir.path() + "/";
    StatusWorkers workers(4);
    runTransfer(w, &workers);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(workers.statuses[i], "Ok.") << "terminal " << i + 1;
    const auto controls = noting.controls();
    ASSERT_EQ(controls.size(), 4u);
    for (const auto& c : controls) {
        EXPECT_NE(c.created, nullptr);
        EXPECT_NE(c.created, QThread::currentThread()) << "made on the walk's thread";
        EXPECT_EQ(c.freed, c.created) << "freed on another thread than its own";
        EXPECT_EQ(c.called, std::set<QThread*>{c.created}) << "called from another thread than its own";
    }
    EXPECT_EQ(linesPerTerminal(wholeLines(file("data.txt"), "data.txt")),
              (std::map<int, int>{{1, 200}, {2, 200}, {3, 200}, {4, 200}}));
    EXPECT_EQ(file("data.txt"), file("backup.txt"));
}

} // namespace
} // namespace yoklama
