// A collection killed in the middle of a terminal's read, then run again into
// the same files: the journal of unfinished reads tells the second run which
// lines the first one wrote, so that every record is in each file exactly
// once, for every model and layout, in both read modes.
#include "collect/FingerKeeperFrame.h"
#include "collect/ReadJournal.h"
#include "qtpath/QtPath.h"
#include "support/CliFixture.h"
#include "support/FileGrowth.h"
#include "support/Termsim.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace yoklama {
namespace {

using test::CliRun;
using test::terminal;
using test::Termsim;

constexpr int Records = 200'000;

// The lines of a file; fails the test for a file that does not end with CR LF
// or a line without its CR.
QList<QByteArray> linesOf(const QByteArray& content, const char* name) {
    QList<QByteArray> lines;
    if (content.isEmpty() || content == "<missing>")
        return lines;
    EXPECT_TRUE(content.endsWith("\r\n")) << name << " ends in half a line";
    lines = content.split('\n');
    lines.removeLast();
    for (auto& l : lines) {
        EXPECT_TRUE(l.endsWith('\r')) << name << ": " << l.toStdString();
        l.chop(1);
    }
    return lines;
}

struct KillCase {
    const char* family;
    const char* model;
    bool all;
};

void PrintTo(const KillCase& c, std::ostream* os) {
    *os << c.model << (c.all ? ", all" : ", new");
}

class JournalTest : public test::CliFixture {
protected:
    QString journal() const { return dir.filePath(JournalFileName); }
    QStringList mode(bool all) const { return {all ? "--all" : "--new"}; }

    // Starts a collection of the table with the delete option and kills it
    // once the data file holds the given bytes; false when it ended first.
    bool killMidway(const QStringList& args, qint64 bytes) {
        QProcess p;
        start(p, cliPath(), QStringList{"collect", "--settings", ini} + args, {"LC_ALL=C"});
        if (!p.waitForStarted())
            return false;
        const bool reached = test::waitUntilFileHolds(dir.filePath("data.txt"), bytes, p);
        const bool running = p.state() == QProcess::Running;
        if (running)
            ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        p.waitForFinished(30000);
        return reached && running;
    }

    // What one complete read of all records of the terminal writes, into a
    // folder of its own: the lines every run below must end with, once each.
    // A run that leaves records out for their date ends as a warning (exit 1).
    QByteArray reference(const Termsim& sim, const char* model, int exitCode = 0) {
        const QString folder = dir.filePath("ref");
        EXPECT_TRUE(QDir().mkpath(folder));
        writeSettings(sim, {{1, model, 1, 0}});
        editSettings("path=" + dir.path() + "/", "path=" + folder + "/");
        editSettings("backup=" + dir.path() + "/", "backup=" + folder + "/");
        const CliRun r = collect({"--all", "--no-delete"}, {"LC_ALL=C"});
        EXPECT_EQ(r.exitCode, exitCode) << r.err.toStdString();
        QFile f(folder + "/data.txt");
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        writeSettings(sim, {{1, model, 1, 0}});
        return f.readAll();
    }

    // Every record the terminal held once in each file, in the order it
    // handed them out.
    void expectEachRecordOnce(const QByteArray& reference, const QByteArray& before = {}) {
        const QByteArray data = file("data.txt");
        EXPECT_EQ(data, file("backup.txt")) << "both files hold the same lines";
        EXPECT_EQ(data.size(), before.size() + reference.size());
        EXPECT_TRUE(data == before + reference) << "each record once, in order";
    }

    // Whole lines in the data file: what a killed run left once the next run
    // has mended the files' ends.
    qsizetype wholeDataLines() const { return file("data.txt").count('\n'); }

    JournalContent journalContent() {
        JournalContent c;
        EXPECT_EQ(JournalFile::read(toPath(journal()), c), JournalFile::State::Read);
        return c;
    }
};

class KillTest : public JournalTest, public ::testing::WithParamInterface<KillCase> {};

// SIGKILL in the middle of the record loop leaves the terminal disabled and
// its records where they were; the next run tells that, enables it, leaves out
// what the killed run wrote and clears the terminal after the complete read.
TEST_P(KillTest, KilledReadThenHealthyRunWritesEachRecordOnce) {
    const KillCase c = GetParam();
    Termsim sim({terminal(c.family, 1, Records)});
    ASSERT_TRUE(sim.started());
    const QByteArray all = reference(sim, c.model);
    ASSERT_TRUE(killMidway(mode(c.all) + QStringList{"--delete"}, 1'000'000))
        << "the run ended before the kill";
    const QJsonObject killed = sim.state(0);
    EXPECT_EQ(killed["recordCount"].toInt(), Records) << "nothing cleared";
    EXPECT_EQ(killed["readMark"].toInt(), 0) << "nothing counted as delivered";
    // The kill may cut the line being written: whole lines count, and the
    // next run mends the rest.
    const qsizetype written = file("backup.txt").count('\n');
    ASSERT_GT(written, 0);
    ASSERT_LT(written, Records);
    const JournalContent left = journalContent();
    ASSERT_EQ(left.entries.size(), 1u);
    EXPECT_EQ(left.entries[0].stage, JournalStage::Writing);
    EXPECT_EQ(left.entries[0].allRecords, c.all);

    const CliRun healthy = [&] {
        writeSettings(sim, {{1, c.model, 1, 0}});
        return collect(mode(c.all) + QStringList{"--delete"}, {"LC_ALL=C"});
    }();
    EXPECT_EQ(healthy.exitCode, 1) << "told what was left out: a warning";
    EXPECT_TRUE(healthy.err.contains("zaten dosyalardaydı; yeniden yazılmadı")) << healthy.err.toStdString();
    EXPECT_TRUE(healthy.err.contains("tarihinden beri devre dışı bırakmıştı")) << healthy.err.toStdString();
    expectEachRecordOnce(all);
    const QJsonObject after = sim.state(0);
    EXPECT_EQ(after["recordCount"].toInt(), 0) << "cleared after the complete read";
    EXPECT_TRUE(after["enabled"].toBool());
    EXPECT_TRUE(journalContent().entries.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Models, KillTest,
    ::testing::Values(KillCase{"SBXPC", "M1 (SBXPC)", false}, KillCase{"SBXPC", "M1 (SBXPC)", true},
                      KillCase{"SB100DSPC", "M2 (SB100DSP)", false},
                      KillCase{"SB100DSPC", "M2 (SB100DSP)", true}, KillCase{"FP_CLOCK", "Quorvex", false},
                      KillCase{"FP_CLOCK", "Quorvex", true}, KillCase{"FK524PXN", "Nideka X 659 U", false},
                      KillCase{"FK524PXN", "Nideka X 659 U", true},
                      KillCase{"FKAttend", "Finger Keeper 01", false},
                      KillCase{"FKAttend", "Finger Keeper 01", true}),
    [](const auto& p) { return std::string(p.param.family) + (p.param.all ? "_all" : "_new"); });

class CutTest : public JournalTest, public ::testing::WithParamInterface<KillCase> {};

// What a kill at another place of the same read leaves: the files end at an
// earlier record boundary (the first, the second, halfway, one short), or one
// file inside a line the other holds whole or not at all, with the same
// journal entry. After each, a read of all records writes every record once;
// the torn line is mended first.
TEST_P(CutTest, KillAtEveryKindOfPlaceThenHealthyRun) {
    const KillCase c = GetParam();
    Termsim sim({terminal(c.family, 1, Records)});
    ASSERT_TRUE(sim.started());
    const QByteArray all = reference(sim, c.model);
    ASSERT_TRUE(killMidway({"--all", "--no-delete"}, 1'000'000)) << "the run ended before the kill";
    // The snapshot of the killed run's files, cut at a whole line of both.
    QByteArray data = file("data.txt");
    QByteArray backup = file("backup.txt");
    const qsizetype whole = std::min(data.lastIndexOf('\n'), backup.lastIndexOf('\n')) + 1;
    data.truncate(whole);
    ASSERT_TRUE(backup.startsWith(data) || data.startsWith(backup.left(whole)));
    QFile j(journal());
    ASSERT_TRUE(j.open(QIODevice::ReadOnly));
    const QByteArray journalBytes = j.readAll();
    j.close();
    QList<qsizetype> ends; // where each line ends
    for (qsizetype at = data.indexOf('\n'); at >= 0; at = data.indexOf('\n', at + 1))
        ends.append(at + 1);
    ASSERT_GT(ends.size(), 4);
    const qsizetype half = ends[ends.size() / 2];
    const struct {
        const char* name;
        qsizetype dataSize;
        qsizetype backupSize;
    } cuts[] = {
        {"no line", 0, 0},
        {"first line", ends[0], ends[0]},
        {"two lines", ends[1], ends[1]},
        {"halfway", half, half},
        {"one short", ends[ends.size() - 2], ends[ends.size() - 2]},
        {"data inside a line, backup without it", half + 7, ends[ends.size() / 2 - 1]},
        {"backup inside the line the data file holds", half, half - 5},
        {"data inside the line the backup file holds", half - 5, half},
    };
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.name);
        for (const auto& [name, bytes, size] :
             {std::tuple{"data.txt", &data, cut.dataSize}, std::tuple{"backup.txt", &data, cut.backupSize}}) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes->left(size));
        }
        QFile jw(journal());
        ASSERT_TRUE(jw.open(QIODevice::WriteOnly | QIODevice::Truncate));
        jw.write(journalBytes);
        jw.close();
        writeSettings(sim, {{1, c.model, 1, 0}});
        const CliRun healthy = collect({"--all", "--no-delete"}, {"LC_ALL=C"});
        EXPECT_EQ(healthy.exitCode, 1) << healthy.err.toStdString();
        if (cut.dataSize > 0 && cut.backupSize > 0) {
            EXPECT_TRUE(healthy.err.contains("zaten dosyalardaydı")) << healthy.err.toStdString();
        }
        expectEachRecordOnce(all);
        EXPECT_EQ(sim.state(0)["recordCount"].toInt(), Records);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, CutTest,
                         ::testing::Values(KillCase{"SBXPC", "M1 (SBXPC)", true},
                                           KillCase{"SB100DSPC", "M2 (SB100DSP)", true},
                                           KillCase{"FP_CLOCK", "Quorvex", true},
                                           KillCase{"FK524PXN", "Nideka X 659 U", true},
                                           KillCase{"FKAttend", "Finger Keeper 01", true}),
                         [](const auto& p) { return std::string(p.param.family); });

// SIGTERM stops at a record boundary and puts the terminal back into
// operation; the entry stays for the lines written, and the next run leaves
// them out without telling of a disabled terminal.
TEST_F(JournalTest, StoppedRunThenHealthyRunWritesEachRecordOnce) {
    Termsim sim({terminal("SBXPC", 1, Records)});
    ASSERT_TRUE(sim.started());
    const QByteArray all = reference(sim, "M1 (SBXPC)");
    QProcess p;
    start(p, cliPath(), {"collect", "--settings", ini, "--new", "--delete"});
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(test::waitUntilFileHolds(dir.filePath("data.txt"), 1'000'000, p));
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    const CliRun stopped = finish(p);
    ASSERT_EQ(stopped.exitCode, 4) << stopped.err.toStdString();
    EXPECT_TRUE(sim.state(0)["enabled"].toBool());
    const qsizetype written = linesOf(file("data.txt"), "data.txt").size();
    ASSERT_EQ(journalContent().entries.size(), 1u);
    EXPECT_EQ(journalContent().entries[0].stage, JournalStage::BackInOperation);

    const QString history = dir.filePath("gecmis.log");
    const CliRun healthy = collect({"--new", "--delete", "--json", "--log", history});
    EXPECT_EQ(healthy.exitCode, 1);
    // The same words on standard error, in --json and in the --log history.
    const QString note =
        QStringLiteral("önceki yarım aktarımın %1 kaydı zaten dosyalardaydı; yeniden yazılmadı")
            .arg(QLocale(QLocale::Turkish).toString(written));
    EXPECT_TRUE(healthy.err.contains(note)) << healthy.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(healthy.out.toUtf8()).object();
    EXPECT_TRUE(json["terminals"].toArray()[0].toObject()["reason"].toString().contains(note))
        << healthy.out.toStdString();
    EXPECT_TRUE(QString::fromUtf8(file("gecmis.log")).contains(note)) << file("gecmis.log").toStdString();
    EXPECT_FALSE(healthy.err.contains("devre dışı bırakmıştı")) << healthy.err.toStdString();
    expectEachRecordOnce(all);
    EXPECT_EQ(sim.state(0)["recordCount"].toInt(), 0);
}

// A terminal whose new-records mark moves at every fetch hands none of the
// killed run's records out again: nothing is left out and nothing doubled, and
// the run warns how many the interrupted read wrote and that a read of all
// records shows the rest.
TEST_F(JournalTest, MarkThatMovesAtEveryFetchIsWarnedOf) {
    for (const auto& [family, model] :
         {std::pair{"SBXPC", "M1 (SBXPC)"}, std::pair{"FKAttend", "Finger Keeper 01"}}) {
        SCOPED_TRACE(model);
        for (const char* name : {"data.txt", "backup.txt", JournalFileName})
            QFile::remove(dir.filePath(name));
        QJsonObject t = terminal(family, 1, Records);
        t["faults"] = QJsonObject{{"markAtFetch", true}};
        Termsim sim({t});
        ASSERT_TRUE(sim.started());
        writeSettings(sim, {{1, model, 1, 0}});
        ASSERT_TRUE(killMidway({"--new", "--no-delete"}, 1'000'000));
        EXPECT_EQ(sim.state(0)["readMark"].toInt(), Records) << "the fetch moved the mark";
        const QByteArray before = file("backup.txt");
        const qsizetype written = wholeDataLines();

        writeSettings(sim, {{1, model, 1, 0}});
        const CliRun next = collect({"--new", "--no-delete", "--json"});
        EXPECT_EQ(next.exitCode, 1) << next.err.toStdString();
        EXPECT_TRUE(
            next.err.contains(QStringLiteral("önceki yarım kalan yeni kayıt okuması %1 kaydı dosyalara "
                                             "yazmıştı ve terminal bu okumada onlardan hiçbirini yeniden "
                                             "vermedi")
                                  .arg(QLocale(QLocale::Turkish).toString(written))))
            << next.err.toStdString();
        EXPECT_TRUE(next.err.contains("tüm kayıtların okunması gösterir")) << next.err.toStdString();
        // A warning, not a failure, also where the terminal had nothing new.
        const QJsonObject result =
            QJsonDocument::fromJson(next.out.toUtf8()).object()["terminals"].toArray()[0].toObject();
        EXPECT_EQ(result["outcome"].toString(), "warning") << next.out.toStdString();
        EXPECT_TRUE(file("backup.txt").startsWith(before.left(before.lastIndexOf('\n') + 1)));
        const auto lines = linesOf(file("data.txt"), "data.txt");
        EXPECT_EQ(QSet<QByteArray>(lines.begin(), lines.end()).size(), lines.size()) << "no line twice";
        // Kept for the read of all records the warning advises, and told once.
        const JournalContent kept = journalContent();
        ASSERT_EQ(kept.entries.size(), 1u);
        EXPECT_TRUE(kept.entries[0].markMoved);
        EXPECT_EQ(kept.entries[0].stage, JournalStage::BackInOperation);
        EXPECT_EQ(collect({"--new", "--no-delete"}).exitCode, 0);
    }
}

// A journal that is damaged, whose entry is for other files or no longer
// matches them, or that is missing beside files a cut-short run left, leaves
// nothing out: the killed run's lines are written again, and it is told once.
TEST_F(JournalTest, DamagedOrForeignJournalLeavesNothingOut) {
    enum Kind { Damaged, Foreign, Stale, Missing };
    for (const Kind kind : {Damaged, Foreign, Stale, Missing}) {
        SCOPED_TRACE(kind);
        for (const char* name : {"data.txt", "backup.txt", "other.txt", JournalFileName})
            QFile::remove(dir.filePath(name));
        // Lines of an earlier collection before the killed read's.
        const QByteArray earlier =
            "001,000001,01,2020/01/01,00:00:01\r\n001,000002,01,2020/01/01,00:00:02\r\n"
            "001,000003,01,2020/01/01,00:00:03\r\n";
        for (const char* name : {"data.txt", "backup.txt"}) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(earlier);
        }
        Termsim sim({terminal("SBXPC", 1, Records)});
        ASSERT_TRUE(sim.started());
        writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
        ASSERT_TRUE(killMidway({"--all", "--no-delete"}, 1'000'000));
        qsizetype written = wholeDataLines() - 3;
        const char* told = nullptr;
        switch (kind) {
        case Damaged: {
            QFile j(journal());
            ASSERT_TRUE(j.open(QIODevice::ReadWrite));
            QByteArray bytes = j.readAll();
            for (qsizetype at : {qsizetype(60), qsizetype(32 << 10) + 60})
                if (at < bytes.size())
                    bytes[at] = bytes[at] ^ 0x55;
            j.seek(0);
            j.write(bytes);
            told = "bozuk; önceki yarım aktarımlar bilinmediği için hiçbir satır atlanmadı";
            break;
        }
        case Foreign:
            // The same terminal, collected into another data file.
            ASSERT_TRUE(QFile::copy(dir.filePath("data.txt"), dir.filePath("other.txt")));
            ASSERT_TRUE(QFile::remove(dir.filePath("data.txt")));
            editSettings("pathFile=data.txt", "pathFile=other.txt");
            told = "başka veri ve yedek dosyalarına yazılmış";
            break;
        case Stale: {
            // The files were replaced since (payroll took them away and a
            // conversion wrote new ones): the place is no longer there.
            QByteArray data = file("data.txt");
            data[earlier.size() - 3] = '9';
            QFile f(dir.filePath("data.txt"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(data);
            QFile b(dir.filePath("backup.txt"));
            ASSERT_TRUE(b.open(QIODevice::WriteOnly | QIODevice::Truncate));
            b.write(data);
            told = "önceki yarım aktarımının yeri dosyalarla uyuşmuyor";
            break;
        }
        case Missing: {
            // No journal beside files that show a run cut short inside a
            // line: the lines of that run may come again.
            ASSERT_TRUE(QFile::remove(journal()));
            const QByteArray data = file("data.txt");
            ASSERT_EQ(::truncate(QFile::encodeName(dir.filePath("data.txt")).constData(), data.size() - 5),
                      0);
            written = file("backup.txt").count('\n') - 3;
            told = "yarim-aktarimlar.jnl bulunamadı; kesilmiş bir önceki aktarımın satırları yeniden "
                   "yazılabilir";
            break;
        }
        }
        const CliRun r = collect({"--all", "--no-delete", "--json"});
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(told))) << r.out.toStdString();
        EXPECT_EQ(r.err.count(QString::fromUtf8(told)), 1) << "told once";
        const QString target = kind == Foreign ? "other.txt" : "data.txt";
        const auto lines = linesOf(file(target), "data");
        EXPECT_EQ(lines.size(), 3 + written + Records) << "nothing left out";
        EXPECT_EQ(QSet<QByteArray>(lines.begin(), lines.end()).size(), 3 + Records) << "M1 lines are unique";
    }
}

} // namespace
} // namespace yoklama

namespace yoklama {
namespace {

// The data folder on a nearly full disk, twice, then on a free one: each run
// that failed for the disk left its lines and its entry, and the next one goes
// on after them, so the files end with each record once (before, each retry
// wrote the lines of the failed runs again: 818 lines for 350 records).
TEST_F(JournalTest, FullDiskRetriedWritesEachRecordOnce) {
    Termsim sim({terminal("SBXPC", 1, 2000)});
    ASSERT_TRUE(sim.started());
    const QByteArray all = reference(sim, "M1 (SBXPC)");
    const QString folder = dir.filePath("veri");
    const QString kept = dir.filePath("kept");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(kept));
    const auto onDisk = [&](const QString& size) {
        // What the run before left in the folder goes onto the small disk,
        // and what this run leaves comes back from it.
        const QString script =
            QStringLiteral("folder=$1 size=$2 kept=$3; shift 3\n"
                           "mount -t tmpfs -o size=$size yoklama-test \"$folder\" || exit 77\n"
                           "cp \"$kept\"/* \"$folder\"/ 2>/dev/null\n"
                           "\"$@\"; rc=$?\n"
                           "rm -f \"$kept\"/*; cp \"$folder\"/* \"$kept\"/ 2>/dev/null\n"
                           "exit $rc\n");
        writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
        editSettings("path=" + dir.path() + "/", "path=" + folder + "/");
        return run("unshare", {"--mount", "--propagation", "private", "sh", "-c", script, "sh", folder, size,
                               kept, cliPath(), "collect", "--settings", ini, "--new", "--delete"});
    };
    qsizetype before = 0;
    for (const char* size : {"80k", "88k"}) {
        SCOPED_TRACE(size);
        const CliRun r = onDisk(size);
        if (r.exitCode == 77)
            GTEST_SKIP() << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        QFile f(kept + "/data.txt");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray data = f.readAll();
        EXPECT_TRUE(all.startsWith(data)) << "each record once, in order, so far";
        EXPECT_GT(data.size(), before) << "the retry went on after the lines it found";
        EXPECT_EQ(file("backup.txt"), data);
        before = data.size();
        EXPECT_EQ(sim.state(0)["recordCount"].toInt(), 2000) << "nothing cleared";
    }
    // On a free disk: the files are where the settings name them.
    for (const QString& name : QDir(kept).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(kept + "/" + name, folder + "/" + name));
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
    editSettings("path=" + dir.path() + "/", "path=" + folder + "/");
    const CliRun last = collect({"--new", "--delete"});
    EXPECT_EQ(last.exitCode, 1) << last.err.toStdString();
    EXPECT_TRUE(last.err.contains("zaten dosyalardaydı")) << last.err.toStdString();
    QFile f(folder + "/data.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == all) << "each record once";
    EXPECT_TRUE(file("backup.txt") == all) << "each record once";
    EXPECT_EQ(sim.state(0)["recordCount"].toInt(), 0);
}

} // namespace
} // namespace yoklama

namespace yoklama {
namespace {

// A run killed while a terminal was out of operation leaves it disabled:
// the next yoklama-cli run says which terminal and since when, and the next
// command that reaches it, whatever the command, puts it back into operation
// first. Its entry keeps the lines of the unfinished read, so a collection
// afterwards still writes each record once.
TEST_F(JournalTest, TerminalLeftDisabledIsToldAndEnabledByTheNextCommand) {
    QJsonObject quorvex = terminal("FP_CLOCK", 2, Records, 3);
    quorvex["admins"] = QJsonArray{1, 2};
    Termsim sim({terminal("SBXPC", 1, 10), quorvex});
    ASSERT_TRUE(sim.started());
    const auto table = [&] { writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}, {2, "Quorvex", 2, 1}}); };
    QByteArray all;
    {
        const QString folder = dir.filePath("ref");
        ASSERT_TRUE(QDir().mkpath(folder));
        writeSettings(sim, {{2, "Quorvex", 2, 1}});
        editSettings("path=" + dir.path() + "/", "path=" + folder + "/");
        editSettings("backup=" + dir.path() + "/", "backup=" + folder + "/");
        ASSERT_EQ(collect({"--all", "--no-delete"}).exitCode, 0);
        QFile f(folder + "/data.txt");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        all = f.readAll();
    }
    table();
    ASSERT_TRUE(killMidway({"--new", "--delete"}, 1'000'000));
    ASSERT_FALSE(sim.state(1)["enabled"].toBool()) << "the kill left it disabled";
    const QByteArray first = file("data.txt");

    // admins of the second row: told, enabled first, then its administrators
    // go.
    const CliRun admins = cli({"admins", "--settings", ini, "--terminal", "2", "--json"});
    EXPECT_EQ(admins.exitCode, 0) << admins.err.toStdString();
    const QString told = QStringLiteral("yoklama-cli: uyarı: 2. terminal %1:%2 (Quorvex) ")
                             .arg(sim.at(1).host)
                             .arg(sim.at(1).port);
    EXPECT_TRUE(admins.err.contains(told)) << admins.err.toStdString();
    EXPECT_TRUE(admins.err.contains("tarihinden beri devre dışı olabilir")) << admins.err.toStdString();
    EXPECT_TRUE(admins.err.contains("devre dışı bıraktığı terminal yeniden etkinleştirildi"))
        << admins.err.toStdString();
    const QJsonObject after = sim.state(1);
    EXPECT_TRUE(after["enabled"].toBool());
    EXPECT_EQ(after["adminCount"].toInt(), 0);
    EXPECT_EQ(after["recordCount"].toInt(), Records);
    // Told once: the terminal is back in operation. The commands keep no
    // entry of their own; the collection's stays for its lines.
    const CliRun door = cli({"open-door", "--settings", ini});
    EXPECT_FALSE(door.err.contains("devre dışı")) << door.err.toStdString();
    EXPECT_EQ(cli({"set-clock", "--settings", ini}).exitCode, 0);
    const JournalContent kept = journalContent();
    ASSERT_EQ(kept.entries.size(), 1u);
    EXPECT_EQ(kept.entries[0].stage, JournalStage::BackInOperation);
    EXPECT_EQ(kept.entries[0].model, "Quorvex");

    // The killed read's lines are still left out.
    const CliRun healthy = collect({"--new", "--delete"});
    EXPECT_EQ(healthy.exitCode, 1) << healthy.err.toStdString();
    EXPECT_TRUE(healthy.err.contains("zaten dosyalardaydı")) << healthy.err.toStdString();
    EXPECT_FALSE(healthy.err.contains("devre dışı")) << healthy.err.toStdString();
    const QByteArray data = file("data.txt");
    EXPECT_EQ(data, file("backup.txt"));
    // The first terminal's ten lines (it was cleared by the killed run), then
    // the Quorvex terminal's, once each.
    ASSERT_EQ(first.indexOf("002,"), first.split('\n').mid(0, 10).join('\n').size() + 1);
    EXPECT_TRUE(data.mid(data.indexOf("002,")) == all) << "each record once";
    EXPECT_EQ(data.count('\n'), 10 + Records);
}

} // namespace
} // namespace yoklama

namespace yoklama {
namespace {

// What a site meets after the journal landed: a disk too full for the
// journal or for the backup file, a journal cut to nothing, a data file
// payroll took away, a process number taken over after a power cut, and the
// advice to read all records.
class JournalGapTest : public JournalTest {
protected:
    // Runs yoklama-cli with args while folder is a tmpfs of the given size
    // holding what kept holds; what the run leaves there goes back to kept.
    CliRun onSmallDisk(const QString& folder, const QString& kept, const QString& size,
                       const QStringList& args) {
        const QString script =
            QStringLiteral("folder=$1 size=$2 kept=$3; shift 3\n"
                           "mount -t tmpfs -o size=$size yoklama-test \"$folder\" || exit 77\n"
                           "cp \"$kept\"/* \"$folder\"/ 2>/dev/null\n"
                           "\"$@\"; rc=$?\n"
                           "rm -f \"$kept\"/*; cp \"$folder\"/* \"$kept\"/ 2>/dev/null\n"
                           "exit $rc\n");
        return run("unshare", QStringList{"--mount", "--propagation", "private", "sh", "-c", script, "sh",
                                          folder, size, kept, cliPath()} +
                                  args);
    }
    QByteArray fileAt(const QString& path) const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static QList<QByteArray> repeated(const QByteArray& content) {
        QList<QByteArray> twice;
        QSet<QByteArray> seen;
        for (const QByteArray& l : content.split('\n')) {
            if (l.isEmpty())
                continue;
            if (seen.contains(l))
                twice.append(l);
            seen.insert(l);
        }
        return twice;
    }
};

// The backup folder on a nearly full disk, twice, then on a free one. The
// line the data file took and the backup file refused is added to the backup
// file by the mend at the next open; that run must not write it a third
// time (before: each retry doubled it in both files).
TEST_F(JournalGapTest, FullBackupDiskRetriedWritesEachRecordOnce) {
    Termsim sim({terminal("SBXPC", 1, 2000)});
    ASSERT_TRUE(sim.started());
    const QByteArray all = reference(sim, "M1 (SBXPC)");
    const QString folder = dir.filePath("yedek");
    const QString kept = dir.filePath("kept");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(kept));
    const auto settings = [&] {
        writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
        editSettings("backup=" + dir.path() + "/", "backup=" + folder + "/");
    };
    for (const char* size : {"40k", "48k"}) {
        SCOPED_TRACE(size);
        settings();
        const CliRun r = onSmallDisk(folder, kept, size, {"collect", "--settings", ini, "--new", "--delete"});
        if (r.exitCode == 77)
            GTEST_SKIP() << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_EQ(repeated(file("data.txt")).size(), 0) << "no line twice so far";
    }
    for (const QString& name : QDir(kept).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(kept + "/" + name, folder + "/" + name));
    settings();
    const CliRun last = collect({"--new", "--delete"});
    EXPECT_EQ(last.exitCode, 1) << last.err.toStdString();
    EXPECT_EQ(repeated(file("data.txt")).size(), 0) << last.err.toStdString();
    EXPECT_TRUE(file("data.txt") == all) << "each record once in the data file";
    EXPECT_TRUE(fileAt(folder + "/backup.txt") == all) << "each record once in the backup file";
    EXPECT_EQ(sim.state(0)["recordCount"].toInt(), 0);
}

// A data folder whose disk has room for a few hundred lines but not for the
// journal's two slots: the read must not go on as if nothing could go wrong
// (before: the run wrote its lines without an entry, the retry on a free disk
// wrote them again, said nothing and ended with 0).
TEST_F(JournalGapTest, DiskTooFullForTheJournalDoublesNoLineWhenRetried) {
    Termsim sim({terminal("SBXPC", 1, 2000)});
    ASSERT_TRUE(sim.started());
    const QByteArray all = reference(sim, "M1 (SBXPC)");
    const QString folder = dir.filePath("veri");
    const QString kept = dir.filePath("kept");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(kept));
    const auto settings = [&] {
        writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
        editSettings("path=" + dir.path() + "/", "path=" + folder + "/");
    };
    settings();
    const CliRun full = onSmallDisk(folder, kept, "40k", {"collect", "--settings", ini, "--new", "--delete"});
    if (full.exitCode == 77)
        GTEST_SKIP() << full.err.toStdString();
    EXPECT_NE(full.exitCode, 0) << full.err.toStdString();
    // The terminal was left as it was, and the reason says why.
    EXPECT_TRUE(full.err.contains(QString(JournalFileName) + " yazılamadı")) << full.err.toStdString();
    EXPECT_TRUE(full.err.contains("kayıtlar terminalde")) << full.err.toStdString();
    EXPECT_EQ(fileAt(kept + "/data.txt"), "<missing>") << "no line written without its entry";
    EXPECT_TRUE(sim.state(0)["enabled"].toBool());
    for (const QString& name : QDir(kept).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(kept + "/" + name, folder + "/" + name));
    settings();
    const CliRun last = collect({"--new", "--delete"});
    const QByteArray data = fileAt(folder + "/data.txt");
    EXPECT_EQ(repeated(data).size(), 0) << last.err.toStdString();
    EXPECT_TRUE(data == all) << "each record once";
    EXPECT_TRUE(file("backup.txt") == all) << "each record once";
}

// A journal cut to nothing (a power cut before its first sync, a copy that
// failed) is no missing journal: the run that finds it cannot know what a
// cut-short read wrote, and says so.
TEST_F(JournalGapTest, EmptyJournalIsToldOnce) {
    Termsim sim({terminal("SBXPC", 1, Records)});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
    ASSERT_TRUE(killMidway({"--all", "--no-delete"}, 1'000'000));
    // Both files at the same whole line: no mend says a run was cut short.
    const QByteArray data = file("data.txt");
    const QByteArray backup = file("backup.txt");
    const qsizetype whole = std::min(data.lastIndexOf('\n'), backup.lastIndexOf('\n')) + 1;
    ASSERT_EQ(::truncate(QFile::encodeName(dir.filePath("data.txt")).constData(), whole), 0);
    ASSERT_EQ(::truncate(QFile::encodeName(dir.filePath("backup.txt")).constData(), whole), 0);
    ASSERT_EQ(::truncate(QFile::encodeName(journal()).constData(), 0), 0);
    const CliRun r = collect({"--all", "--no-delete"});
    EXPECT_EQ(r.exitCode, 1) << "a warning: the cut-short read's lines came again";
    EXPECT_EQ(r.err.count(JournalFileName), 1) << r.err.toStdString();
}

// The data file payroll took away after a read killed midway: a fresh data
// file holds none of the journal's lines, though the backup still does. A
// stopped read is told ("uyuşmuyor": its recorded length no longer fits), a
// killed one's place at the file's start runs to the file's end and has no
// bytes before it to check, so it passed for the same file: silent, and the
// backup file held the killed read's lines twice.
TEST_F(JournalGapTest, DataFileTakenAwayAfterAKilledReadIsTold) {
    Termsim sim({terminal("SBXPC", 1, Records)});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
    ASSERT_TRUE(killMidway({"--new", "--delete"}, 1'000'000));
    ASSERT_TRUE(QFile::rename(dir.filePath("data.txt"), dir.filePath("bordro-aldi.txt")));
    const CliRun r = collect({"--new", "--delete"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("hiçbir satır atlanmadı")) << r.err.toStdString();
}

// After a power cut the process number of the run that disabled the terminal
// belongs to another program. That program is no collection: the terminal is
// still out of operation, and the next command tells so and enables it
// (before: not a word, and clock, door and admins left it disabled).
TEST_F(JournalGapTest, TerminalLeftDisabledIsToldWhenItsProcessNumberWasTakenOver) {
    Termsim sim({terminal("FP_CLOCK", 1, Records)});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "Quorvex", 1, 0}});
    ASSERT_TRUE(killMidway({"--new", "--delete"}, 1'000'000));
    ASSERT_FALSE(sim.state(0)["enabled"].toBool());
    QProcess other;
    other.start("sleep", {"120"});
    ASSERT_TRUE(other.waitForStarted());
    JournalFile::update(toPath(journal()), [&](JournalContent& c, JournalFile::State) {
        for (JournalEntry& e : c.entries)
            e.pid = other.processId();
    });
    const CliRun clock = cli({"clock", "--settings", ini});
    other.kill();
    other.waitForFinished();
    EXPECT_TRUE(clock.err.contains("tarihinden beri devre dışı olabilir")) << clock.err.toStdString();
    EXPECT_TRUE(sim.state(0)["enabled"].toBool()) << "employees can punch again";
    // The enable that worked is told as done, not as an error of the clock.
    EXPECT_EQ(clock.exitCode, 0) << clock.err.toStdString();
    const QString enabled =
        QStringLiteral("Terminal : %1:%2, önceki bir çalışmanın ").arg(sim.at(0).host).arg(sim.at(0).port);
    EXPECT_TRUE(clock.err.contains(enabled)) << clock.err.toStdString();
    EXPECT_TRUE(clock.err.contains("devre dışı bıraktığı terminal yeniden etkinleştirildi"))
        << clock.err.toStdString();
    EXPECT_FALSE(clock.err.contains("Hata :")) << clock.err.toStdString();
}

// The warning of a terminal whose mark moved at every fetch says that a read
// of all records shows the rest; a site that does so must not get the lines
// the cut-short read wrote a second time (before: the warning's run dropped
// the entry, and the read of all records wrote them again).
TEST_F(JournalGapTest, ReadOfAllRecordsAfterTheMarkWarningDoublesNoLine) {
    QJsonObject t = terminal("SBXPC", 1, Records);
    t["faults"] = QJsonObject{{"markAtFetch", true}};
    Termsim sim({t});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
    ASSERT_TRUE(killMidway({"--new", "--no-delete"}, 1'000'000));
    const CliRun next = collect({"--new", "--no-delete"});
    ASSERT_TRUE(next.err.contains("tüm kayıtların okunması gösterir")) << next.err.toStdString();
    const CliRun all = collect({"--all", "--no-delete"});
    EXPECT_NE(all.exitCode, 2) << all.err.toStdString();
    const auto lines = linesOf(file("data.txt"), "data.txt");
    EXPECT_EQ(QSet<QByteArray>(lines.begin(), lines.end()).size(), lines.size())
        << "no line twice: " << lines.size() << " lines for " << Records << " records";
}

} // namespace
} // namespace yoklama

namespace yoklama {
namespace {

// A read of all records right after a killed read of new records on a
// terminal that is never cleared: the killed read began at the terminal's
// mark, past records an earlier run delivered, so its lines come after those
// in the read of all records. They are found there and left out; only what a
// read of all records always writes again (the records delivered before) is
// there twice (before: the first record differed, and every line of the
// killed read was written again too).
TEST_F(JournalGapTest, ReadOfAllRecordsFindsAKilledReadOfNewRecordsPastTheMark) {
    constexpr int Delivered = 1000;
    QJsonObject t = terminal("SBXPC", 1, Records);
    QByteArray all;
    {
        Termsim fresh({t});
        ASSERT_TRUE(fresh.started());
        all = reference(fresh, "M1 (SBXPC)");
        t["listen"] = QStringLiteral("127.0.0.1:%1").arg(fresh.at(0).port);
    }
    const auto lines = linesOf(all, "reference");
    QByteArray earlier;
    for (int i = 0; i < Delivered; ++i)
        earlier += lines[i] + "\r\n";
    // The same terminal once a run has delivered its first records.
    t["readMark"] = Delivered;
    Termsim sim({t});
    ASSERT_TRUE(sim.started());
    for (const char* f : {"data.txt", "backup.txt"}) {
        QFile out(dir.filePath(f));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(earlier);
    }
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
    ASSERT_TRUE(killMidway({"--new", "--no-delete"}, earlier.size() + 1'000'000));
    const CliRun r = collect({"--all", "--no-delete"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("zaten dosyalardaydı")) << r.err.toStdString();
    const auto got = linesOf(file("data.txt"), "data.txt");
    EXPECT_EQ(got.size(), Records + Delivered) << "only the records delivered before are there twice";
    QMap<QByteArray, int> times;
    for (const QByteArray& l : got)
        ++times[l];
    for (int i = 0; i < Records; ++i)
        ASSERT_EQ(times.value(lines[i]), i < Delivered ? 2 : 1) << i;
    EXPECT_EQ(file("data.txt"), file("backup.txt"));
}

// A terminal whose mark moves at every fetch, collected with the delete box:
// the kill took its records, and punches came after. The warned read of new
// records writes the new punches and must not clear the terminal (the records
// the kill took are still only there); the advised read of all records, itself
// cut short once, then writes every record the files lack, once, and clears.
TEST_F(JournalGapTest, AdvisedReadOfAllRecordsCutShortTooWritesEachRecordOnce) {
    constexpr int Held = 60000;
    constexpr int Later = 5;
    const struct {
        const char* family;
        const char* model;
        int rejectedEvery; // a record stamped before 2000 every so many (Finger Keeper)
    } cases[] = {{"SBXPC", "M1 (SBXPC)", 0}, {"FKAttend", "Finger Keeper 01", 10}};
    const QStringList c{"LC_ALL=C"};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.model);
        for (const char* f : {"data.txt", "backup.txt", JournalFileName, RejectedFileName})
            QFile::remove(dir.filePath(f));
        QDir(dir.filePath("ref")).removeRecursively();
        QJsonArray records;
        for (int i = 0; i < Held + Later; ++i) {
            const bool rejected = k.rejectedEvery > 0 && i % k.rejectedEvery == 3;
            const QDateTime at = rejected ? QDateTime(QDate(1999, 12, 1), QTime(8, 0)).addSecs(7 * i)
                                          : QDateTime(QDate(2026, 12, 1), QTime(8, 0)).addSecs(7 * i);
            records.append(QJsonObject{
                {"person", 1 + i % 97}, {"time", at.toString(Qt::ISODate)}, {"verify", 1}, {"inout", 0}});
        }
        const auto terminalWith = [&](int count, int mark, int port) {
            QJsonArray held;
            for (int i = 0; i < count; ++i)
                held.append(records[i]);
            QJsonObject t{{"family", k.family},
                          {"device", 1},
                          {"records", held},
                          {"readMark", mark},
                          {"faults", QJsonObject{{"markAtFetch", true}}}};
            if (port > 0)
                t["listen"] = QStringLiteral("127.0.0.1:%1").arg(port);
            return t;
        };
        QByteArray all;
        QByteArray allRejected;
        int port = 0;
        {
            Termsim everything({terminalWith(Held + Later, 0, 0)});
            ASSERT_TRUE(everything.started());
            all = reference(everything, k.model, k.rejectedEvery > 0 ? 1 : 0);
            QFile r(dir.filePath("ref/") + RejectedFileName);
            if (r.open(QIODevice::ReadOnly))
                allRejected = r.readAll();
        }
        {
            Termsim sim({terminalWith(Held, 0, 0)});
            ASSERT_TRUE(sim.started());
            port = sim.at(0).port;
            writeSettings(sim, {{1, k.model, 1, 0}});
            ASSERT_TRUE(killMidway({"--new", "--delete"}, 1'000'000));
            EXPECT_EQ(sim.state(0)["recordCount"].toInt(), Held);
        }
        // The punches made since, and the mark past what the kill took.
        Termsim sim({terminalWith(Held + Later, Held, port)});
        ASSERT_TRUE(sim.started());
        const CliRun warned = collect({"--new", "--delete"}, c);
        EXPECT_EQ(warned.exitCode, 1) << warned.err.toStdString();
        EXPECT_TRUE(warned.err.contains("tüm kayıtların okunması gösterir")) << warned.err.toStdString();
        EXPECT_TRUE(warned.err.contains("kayıtlar terminalden silinmedi")) << warned.err.toStdString();
        EXPECT_EQ(sim.state(0)["recordCount"].toInt(), Held + Later) << "the kill's records are only there";

        const qint64 warnedSize = file("data.txt").size();
        ASSERT_TRUE(killMidway({"--all", "--delete"}, warnedSize + 300'000))
            << "the run ended before the kill";
        const CliRun advised = collect({"--all", "--delete"}, c);
        EXPECT_EQ(advised.exitCode, 1) << advised.err.toStdString();
        EXPECT_TRUE(advised.err.contains("zaten dosyalardaydı")) << advised.err.toStdString();
        for (const auto& [name, expected] :
             {std::pair{"data.txt", all}, std::pair{RejectedFileName, allRejected}}) {
            SCOPED_TRACE(name);
            const auto lines = linesOf(file(name), name);
            const auto want = linesOf(expected, "reference");
            EXPECT_EQ(lines.size(), want.size()) << "each record once";
            EXPECT_EQ(QSet<QByteArray>(lines.begin(), lines.end()),
                      QSet<QByteArray>(want.begin(), want.end()));
        }
        EXPECT_EQ(file("data.txt"), file("backup.txt"));
        EXPECT_EQ(sim.state(0)["recordCount"].toInt(), 0) << "cleared after the complete read";
        EXPECT_TRUE(journalContent().entries.empty());
    }
}

// A kill between the data file's and the backup file's write of the second of
// two equal punches (the same person in the same second): the backup file
// lacks a line equal to its own last one. The next open must add it, and the
// next read (killed midway before, with its journal) must not write it again
// into the data file (before: no mend, the backup one record short for good,
// and the data file got that line a third time).
TEST_F(JournalGapTest, EqualPunchesAtTheCutAreMendedAndWrittenOnce) {
    QJsonArray records;
    for (int i = 0; i < 60000; ++i)
        records.append(QJsonObject{
            {"person", 7},
            {"time", QDateTime(QDate(2026, 12, 1), QTime(8, 0)).addSecs(5 * (i / 2)).toString(Qt::ISODate)},
            {"verify", 1},
            {"inout", 0}});
    Termsim sim({QJsonObject{{"family", "SBXPC"}, {"device", 1}, {"records", records}}});
    ASSERT_TRUE(sim.started());
    const QByteArray all = reference(sim, "M1 (SBXPC)");
    ASSERT_TRUE(killMidway({"--all", "--no-delete"}, 1'000'000));
    // The killed run's files as a kill between the two writes of a line
    // leaves them, at the second of a pair: the data file one line ahead.
    const QByteArray data = file("data.txt");
    const qsizetype whole = std::min(data.lastIndexOf('\n'), file("backup.txt").lastIndexOf('\n')) + 1;
    const qsizetype line = all.indexOf('\n') + 1;
    qsizetype cut = whole - whole % (2 * line); // after a whole pair
    ASSERT_GT(cut, 2 * line);
    ASSERT_TRUE(all.startsWith(data.left(cut)));
    for (const auto& [name, size] : {std::pair{"data.txt", cut}, std::pair{"backup.txt", cut - line}}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data.left(size));
    }
    const CliRun r = collect({"--all", "--no-delete"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("eksik 1 satır veri dosyasından eklendi")) << r.err.toStdString();
    EXPECT_EQ(file("data.txt").size(), all.size()) << r.err.toStdString();
    EXPECT_TRUE(file("data.txt") == all) << "each record once";
    EXPECT_TRUE(file("backup.txt") == all) << "each record once";
}

} // namespace
} // namespace yoklama

namespace yoklama {
namespace {

// A row taken out of the table after a kill (the site removed a terminal it
// no longer uses) gives the disabled terminal another sequence number, at the
// same address, port and device number. The promise "the first command that
// reaches it enables it first" still holds, and once it is back in operation
// nobody is told again (before: clock and door reached it and left it
// disabled, and every run of any command warned of it for good).
TEST_F(JournalGapTest, RenumberedRowIsEnabledFirstAndToldOnlyUntilThen) {
    Termsim sim({terminal("SBXPC", 1, 10), terminal("FP_CLOCK", 2, Records, 3)});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}, {2, "Quorvex", 2, 1}});
    ASSERT_TRUE(killMidway({"--new", "--delete"}, 1'000'000));
    ASSERT_FALSE(sim.state(1)["enabled"].toBool());
    writeSettings(sim, {{1, "Quorvex", 2, 1}});
    const CliRun clock = cli({"clock", "--settings", ini});
    EXPECT_EQ(clock.exitCode, 0) << clock.err.toStdString();
    EXPECT_TRUE(sim.state(1)["enabled"].toBool()) << clock.err.toStdString();
    const CliRun again = cli({"clock", "--settings", ini});
    EXPECT_FALSE(again.err.contains("devre dışı olabilir")) << again.err.toStdString();
}

} // namespace
} // namespace yoklama

namespace yoklama {
namespace {

// After a kill (a power cut), the first run does not reach the terminal (the
// network is not up yet): nothing was read and nothing written, so what the
// killed read wrote is still there and still to be left out by the run that
// reaches the terminal (before: the failed run dropped the entry, and the
// healthy one wrote the killed read's lines again, silently, ending with 0).
TEST_F(JournalGapTest, RunThatDoesNotReachTheTerminalKeepsTheKilledReadsLines) {
    QJsonObject t = terminal("SBXPC", 1, Records);
    int port = 0;
    QByteArray all;
    {
        Termsim sim({t});
        ASSERT_TRUE(sim.started());
        port = sim.at(0).port;
        all = reference(sim, "M1 (SBXPC)");
        ASSERT_TRUE(killMidway({"--new", "--delete"}, 1'000'000));
    }
    const CliRun offline = collect({"--new", "--delete"});
    EXPECT_EQ(offline.exitCode, 1) << offline.err.toStdString();
    t["listen"] = QStringLiteral("127.0.0.1:%1").arg(port);
    Termsim sim({t});
    ASSERT_TRUE(sim.started());
    const CliRun healthy = collect({"--new", "--delete"});
    EXPECT_EQ(healthy.exitCode, 1) << healthy.err.toStdString();
    EXPECT_TRUE(healthy.err.contains("zaten dosyalardaydı")) << healthy.err.toStdString();
    expectEachRecordOnce(all);
    EXPECT_EQ(sim.state(0)["recordCount"].toInt(), 0);
}

} // namespace
} // namespace yoklama

namespace yoklama {
namespace {

// A record file that is there and cannot be read back (write-only for the
// user the collector runs as): the next run could not find the lines this one
// writes, so the terminal is left as it was and the reason names the file
// (before: the read went on without an entry, and the next run wrote its
// lines again).
TEST_F(JournalGapTest, RecordFileThatCannotBeReadBackLeavesTheTerminalUntouched) {
    for (const char* name : {"data.txt", "backup.txt"}) {
        SCOPED_TRACE(name);
        for (const char* f : {"data.txt", "backup.txt", JournalFileName})
            QFile::remove(dir.filePath(f));
        Termsim sim({terminal("SBXPC", 1, 50)});
        ASSERT_TRUE(sim.started());
        writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(ini).constData(), 0644), 0);
        const QByteArray earlier = "001,000001,01,2020/01/01,00:00:01\r\n";
        for (const char* f : {"data.txt", "backup.txt"}) {
            QFile out(dir.filePath(f));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(earlier);
            out.close();
            ASSERT_EQ(
                ::chmod(QFile::encodeName(out.fileName()).constData(), qstrcmp(f, name) == 0 ? 0222 : 0666),
                0);
        }
        const QStringList args{"collect", "--settings", ini, "--new", "--delete"};
        const CliRun r =
            ::geteuid() == 0
                ? run("setpriv",
                      QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", cliPath()} + args)
                : cli(args);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(dir.filePath(name) + " geri okunamıyor")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("terminal devre dışı bırakılmadı ve okunmadı, kayıtlar terminalde"))
            << r.err.toStdString();
        const QJsonObject after = sim.state(0);
        EXPECT_TRUE(after["enabled"].toBool());
        EXPECT_EQ(after["recordCount"].toInt(), 50);
        EXPECT_EQ(after["readMark"].toInt(), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(name)).constData(), 0666), 0);
        EXPECT_EQ(file("data.txt"), earlier) << "no line written";
        EXPECT_EQ(file("backup.txt"), earlier) << "no line written";
    }
}

// Something that is no file at the journal's path is told as the record
// files are (before: "Geçersiz argüman" for a FIFO), and the terminal is left
// as it was.
TEST_F(JournalGapTest, NoFileAtTheJournalsPathIsToldAsSuch) {
    const struct {
        const char* name;
        std::function<bool(const QString&)> make;
        const char* told;
    } cases[] = {
        {"FIFO", [](const QString& at) { return ::mkfifo(QFile::encodeName(at).constData(), 0644) == 0; },
         "normal bir dosya değil (FIFO)"},
        {"folder", [](const QString& at) { return QDir().mkdir(at); }, "normal bir dosya değil (klasör)"},
        {"device", [](const QString& at) { return QFile::link("/dev/null", at); },
         "normal bir dosya değil (karakter aygıtı)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Termsim sim({terminal("FP_CLOCK", 1, 50)});
        ASSERT_TRUE(sim.started());
        writeSettings(sim, {{1, "Quorvex", 1, 0}});
        ASSERT_TRUE(c.make(journal()));
        const CliRun r = collect({"--new", "--delete"});
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(journal() + " açılamadı: " + QString::fromUtf8(c.told)))
            << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("Geçersiz argüman")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("terminal devre dışı bırakılmadı ve okunmadı")) << r.err.toStdString();
        EXPECT_TRUE(sim.state(0)["enabled"].toBool());
        EXPECT_EQ(sim.state(0)["recordCount"].toInt(), 50);
        EXPECT_EQ(file("data.txt"), "<missing>");
        QFileInfo at(journal());
        if (at.isDir() && !at.isSymLink())
            QDir(journal()).removeRecursively();
        else
            QFile::remove(journal());
    }
}

// A line of the killed read's that was edited by hand since (one file
// corrected, the other not) ends the match there, and the run says which
// line of which file, not just how many records it left out.
TEST_F(JournalGapTest, HandEditedLineThatEndsTheMatchIsTold) {
    for (const char* edited : {"data.txt", "backup.txt"}) {
        SCOPED_TRACE(edited);
        for (const char* f : {"data.txt", "backup.txt", JournalFileName})
            QFile::remove(dir.filePath(f));
        Termsim sim({terminal("SBXPC", 1, Records)});
        ASSERT_TRUE(sim.started());
        writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
        ASSERT_TRUE(killMidway({"--all", "--no-delete"}, 1'000'000));
        // Line 101 gets another person number, of the same length.
        QByteArray bytes = file(edited);
        qsizetype at = 0;
        for (int i = 0; i < 100; ++i)
            at = bytes.indexOf('\n', at) + 1;
        bytes[at + 4] = bytes[at + 4] == '9' ? '8' : '9';
        QFile f(dir.filePath(edited));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        const CliRun r = collect({"--all", "--no-delete"});
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(dir.filePath(edited) + " dosyasının 101. satırı önceki yarım aktarımın "
                                                          "yazdığından farklı (elle değiştirilmiş olabilir)"))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("önceki yarım aktarımın 100 kaydı zaten dosyalardaydı"))
            << r.err.toStdString();
    }
}

} // namespace
} // namespace yoklama

namespace yoklama {
namespace {

// The renumbered row is collected, not clocked: the collection takes the
// terminal out of operation and puts it back itself, so the entry the killed
// run left under the old number is done with. Its lines carry the old number
// and no record of the renumbered row can match them (before: every later run
// warned that the terminal might be disabled, and a row given its old number
// back was told that the terminal had handed none of those lines out again
// and was not cleared).
TEST_F(JournalGapTest, RenumberedRowCollectedIsToldOnceAndLeavesNoEntry) {
    Termsim sim({terminal("SBXPC", 1, Records)});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
    ASSERT_TRUE(killMidway({"--new", "--delete"}, 1'000'000));
    ASSERT_FALSE(sim.state(0)["enabled"].toBool());
    writeSettings(sim, {{7, "M1 (SBXPC)", 1, 0}});
    const CliRun renumbered = collect({"--new", "--delete"});
    EXPECT_EQ(renumbered.exitCode, 1) << renumbered.err.toStdString();
    EXPECT_TRUE(renumbered.err.contains("tarihinden beri devre dışı bırakmıştı"))
        << renumbered.err.toStdString();
    EXPECT_TRUE(sim.state(0)["enabled"].toBool());
    EXPECT_EQ(sim.state(0)["recordCount"].toInt(), 0) << renumbered.err.toStdString();
    EXPECT_TRUE(journalContent().entries.empty());

    const CliRun again = collect({"--new", "--delete"});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_FALSE(again.err.contains("devre dışı")) << again.err.toStdString();

    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
    const CliRun back = collect({"--new", "--delete"});
    EXPECT_EQ(back.exitCode, 0) << back.err.toStdString();
    EXPECT_FALSE(back.err.contains("hiçbirini yeniden vermedi")) << back.err.toStdString();
}

} // namespace
} // namespace yoklama

namespace yoklama {
namespace {

// A run after the kill that does not reach the terminal (the network is not
// up yet) did not take it out of operation, and did not put it back either:
// it is still the killed run's to tell, and the next command that reaches it
// enables it first (before: the entry said "geri-alindi" as if the offline run
// had enabled it, nobody was told again and a clock or door command left the
// terminal disabled).
TEST_F(JournalGapTest, RunThatDoesNotReachTheTerminalLeavesItToldAsDisabled) {
    for (const auto& [family, model] :
         {std::pair{"SBXPC", "M1 (SBXPC)"}, std::pair{"FKAttend", "Finger Keeper 01"}}) {
        SCOPED_TRACE(model);
        for (const char* f : {"data.txt", "backup.txt", JournalFileName})
            QFile::remove(dir.filePath(f));
        QJsonObject t = terminal(family, 1, Records);
        int port = 0;
        {
            Termsim sim({t});
            ASSERT_TRUE(sim.started());
            port = sim.at(0).port;
            writeSettings(sim, {{1, model, 1, 0}});
            ASSERT_TRUE(killMidway({"--new", "--delete"}, 1'000'000));
        }
        const CliRun offline = collect({"--new", "--delete"});
        EXPECT_EQ(offline.exitCode, 1) << offline.err.toStdString();
        const CliRun stillOffline = collect({"--new", "--delete"});
        EXPECT_TRUE(stillOffline.err.contains("devre dışı olabilir")) << stillOffline.err.toStdString();
        ASSERT_EQ(journalContent().entries.size(), 1u);
        EXPECT_NE(journalContent().entries[0].stage, JournalStage::BackInOperation);
        t["listen"] = QStringLiteral("127.0.0.1:%1").arg(port);
        Termsim sim({t});
        ASSERT_TRUE(sim.started());
        const CliRun clock = cli({"clock", "--settings", ini});
        EXPECT_TRUE(clock.err.contains("yeniden etkinleştirildi")) << clock.err.toStdString();
    }
}

} // namespace
} // namespace yoklama

namespace yoklama {
namespace {

// The journal's newest copy damaged after a kill (a byte changed on the disk):
// the other copy is an older content, which may not know the killed read's
// lines. They are written again then, and the run says why (before: the older
// copy was taken silently, and 100,000 lines stood twice without a word).
TEST_F(JournalGapTest, DamagedNewestCopyOfTheJournalIsTold) {
    Termsim sim({terminal("SBXPC", 1, Records)});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
    ASSERT_TRUE(killMidway({"--new", "--delete"}, 1'000'000));
    QFile j(journal());
    ASSERT_TRUE(j.open(QIODevice::ReadWrite));
    QByteArray bytes = j.readAll();
    constexpr qsizetype Slot = 32768;
    ASSERT_EQ(bytes.size(), 2 * Slot);
    const auto seqOf = [&bytes](qsizetype at) {
        const QList<QByteArray> head = bytes.mid(at, bytes.indexOf('\n', at) - at).split(' ');
        return head.size() > 3 ? head[head.size() - 3].toLongLong() : 0;
    };
    const qsizetype newest = seqOf(0) > seqOf(Slot) ? 0 : Slot;
    const qsizetype body = bytes.indexOf('\n', newest) + 10;
    bytes[body] = bytes[body] == 'x' ? 'y' : 'x';
    ASSERT_TRUE(j.seek(0));
    ASSERT_EQ(j.write(bytes), bytes.size());
    j.close();

    const CliRun healthy = collect({"--new", "--delete"});
    EXPECT_EQ(healthy.exitCode, 1) << healthy.err.toStdString();
    EXPECT_TRUE(healthy.err.contains(journal() + " dosyasının iki kopyasından biri bozuk"))
        << healthy.err.toStdString();
    EXPECT_EQ(file("data.txt"), file("backup.txt"));
    EXPECT_TRUE(sim.state(0)["enabled"].toBool());
    const CliRun next = collect({"--new", "--delete"});
    EXPECT_FALSE(next.err.contains("kopyasından")) << next.err.toStdString();
}

} // namespace
} // namespace yoklama

namespace yoklama {
namespace {

// The data folder moved after a kill, the journal with it: its entry names the
// old files, and nothing in the new ones is left out. The collection into the
// new place puts the terminal back into operation, and says so once (before:
// every later run warned that the terminal might be disabled).
TEST_F(JournalGapTest, MovedDataFolderIsToldDisabledOnlyUntilCollected) {
    Termsim sim({terminal("SBXPC", 1, Records)});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
    ASSERT_TRUE(killMidway({"--new", "--delete"}, 1'000'000));
    const QString moved = dir.filePath("moved");
    ASSERT_TRUE(QDir().mkpath(moved));
    for (const char* f : {"data.txt", "backup.txt", JournalFileName})
        ASSERT_TRUE(QFile::rename(dir.filePath(f), moved + "/" + f));
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
    editSettings("path=" + dir.path() + "/", "path=" + moved + "/");
    editSettings("backup=" + dir.path() + "/", "backup=" + moved + "/");
    const CliRun first = collect({"--new", "--delete"});
    EXPECT_TRUE(first.err.contains("tarihinden beri devre dışı bırakmıştı")) << first.err.toStdString();
    EXPECT_TRUE(first.err.contains("başka veri ve yedek dosyalarına yazılmış")) << first.err.toStdString();
    EXPECT_TRUE(sim.state(0)["enabled"].toBool());
    const CliRun next = collect({"--new", "--delete"});
    EXPECT_FALSE(next.err.contains("devre dışı")) << next.err.toStdString();
}

} // namespace
} // namespace yoklama
