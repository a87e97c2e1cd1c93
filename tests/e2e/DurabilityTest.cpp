// What a failed, cut or stopped collection leaves behind: every record the
// terminal held is in both files or still on the terminal, no file holds a
// partial or merged line, the terminal is back in operation, and the operator
// is told why.
#include "support/CliFixture.h"
#include "support/FileGrowth.h"
#include "support/Termsim.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QSet>
#include <csignal>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yoklama {
namespace {

using test::CliRun;
using test::terminal;
using test::Termsim;

const QRegularExpression WholeLine6(R"(^\d{3},\d{6},\d{2},\d{4}/\d{2}/\d{2},\d{2}:\d{2}:\d{2}$)");

// The lines of a file; fails the test for a line that is not a whole record
// line or a file that does not end with a line end.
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
        EXPECT_TRUE(WholeLine6.match(QString::fromLatin1(l)).hasMatch()) << name << ": " << l.toStdString();
    }
    return lines;
}

class DurabilityTest : public test::CliFixture {
public:
    // The table rows below set the output up through these.
    using CliFixture::cliPath;
    using CliFixture::collect;
    using CliFixture::dataFileAt;
    using CliFixture::dir;
    using CliFixture::editSettings;
    using CliFixture::ini;
    using CliFixture::run;

protected:
    // After a healthy run that clears the terminal: every record it held at the
    // start is in both files (repeats allowed), every line whole, terminal
    // empty and enabled.
    void expectEveryRecordInBothFiles(const Termsim& sim, const QByteArray& expected) {
        const QJsonObject s = sim.state(0);
        EXPECT_EQ(s["recordCount"].toInt(), 0);
        EXPECT_TRUE(s["enabled"].toBool());
        QList<QByteArray> want = expected.split('\n');
        want.removeLast();
        for (const char* name : {"data.txt", "backup.txt"}) {
            const QList<QByteArray> lines = wholeLines(file(name), name);
            const QSet<QByteArray> have(lines.begin(), lines.end());
            int missing = 0;
            for (QByteArray w : want) {
                w.chop(1);
                missing += have.contains(w) ? 0 : 1;
            }
            EXPECT_EQ(missing, 0) << name << " lost records";
        }
    }
};

struct LossCase {
    const char* name;
    // Sets the output up and runs the failing collection with the delete option.
    std::function<CliRun(DurabilityTest&, const QString& folder)> failingRun;
};

void PrintTo(const LossCase& c, std::ostream* os) {
    *os << c.name;
}

class LossTest : public DurabilityTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(LossTest, FailedRunThenHealthyRunLosesNothing) {
    Termsim sim({terminal("SBXPC", 1, 400)});
    ASSERT_TRUE(sim.started());
    const QByteArray expected = test::expectedLines(sim.state(0), 1, false, true);
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});

    const QString folder = dir.filePath("fault");
    ASSERT_TRUE(QDir().mkpath(folder));
    const CliRun failed = GetParam().failingRun(*this, folder);
    if (failed.exitCode == 77)
        GTEST_SKIP() << failed.err.toStdString();
    EXPECT_EQ(failed.exitCode, 1) << failed.out.toStdString() << failed.err.toStdString();
    EXPECT_TRUE(failed.err.contains("Fail.: ")) << "a reason is given: " << failed.err.toStdString();
    const QJsonObject after = sim.state(0);
    EXPECT_EQ(after["recordCount"].toInt(), 400) << "nothing cleared";
    EXPECT_TRUE(after["enabled"].toBool());
    wholeLines(file("data.txt"), "data.txt");
    wholeLines(file("backup.txt"), "backup.txt");

    // The same terminal again into ordinary files, new records only, cleared.
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
    const CliRun healthy = collect({"--new", "--delete"});
    EXPECT_EQ(healthy.exitCode, 0) << healthy.err.toStdString();
    expectEveryRecordInBothFiles(sim, expected);
}

// Runs yoklama-cli inside a private mount namespace with a tiny tmpfs at
// folder, then copies what reached the tmpfs beside the settings file.
CliRun onFullTmpfs(DurabilityTest& t, const QString& folder, const QString& ini, const QString& out) {
    const QString script = QStringLiteral("mount -t tmpfs -o size=8k yoklama-test \"$1\" || exit 77\n"
                                          "\"$2\" collect --settings \"$3\" --delete; rc=$?\n"
                                          "cp \"$1\"/data.txt \"$1\"/backup.txt \"$4\"/ 2>/dev/null\n"
                                          "exit $rc\n");
    return t.run("unshare", {"--mount", "--propagation", "private", "sh", "-c", script, "sh", folder,
                             DurabilityTest::cliPath(), ini, out});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LossTest,
    ::testing::Values(LossCase{"fileSizeLimit",
                               [](DurabilityTest& fx, const QString&) {
                                   auto& l = fx;
                                   return l.run("prlimit", {"--fsize=4000", DurabilityTest::cliPath(),
                                                            "collect", "--settings", l.ini, "--delete"});
                               }},
                      LossCase{"fullTmpfs",
                               [](DurabilityTest& fx, const QString& folder) {
                                   auto& l = fx;
                                   l.dataFileAt(folder + "/", "data.txt");
                                   l.editSettings("backup=" + l.dir.path() + "/", "backup=" + folder + "/");
                                   return onFullTmpfs(fx, folder, l.ini, l.dir.path());
                               }}),
    [](const auto& p) { return std::string(p.param.name); });

// A run stopped by a signal at several points of a long collection.
struct StopCase {
    const char* name;
    int signal;
    qint64 dataBytes; // the signal goes once the data file holds this much
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class StopTest : public DurabilityTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, SignalStopsAtARecordBoundaryAndTheNextRunCompletes) {
    constexpr int Records = 2'000'000;
    Termsim sim({terminal("SBXPC", 1, Records)});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}, {2, "M1 (SBXPC)", 1, 0}});

    QProcess p;
    start(p, cliPath(), {"collect", "--settings", ini, "--delete"});
    ASSERT_TRUE(p.waitForStarted());
    const QString data = dir.filePath("data.txt");
    // The signal goes at the point of the run named by the case.
    ASSERT_TRUE(test::waitUntilFileHolds(data, GetParam().dataBytes, p)) << "the run ended before the signal";
    ASSERT_EQ(p.state(), QProcess::Running) << "the run ended before the signal";
    ::kill(static_cast<pid_t>(p.processId()), GetParam().signal);
    const CliRun stopped = finish(p);
    EXPECT_EQ(stopped.exitCode, 4) << stopped.err.toStdString();
    EXPECT_TRUE(stopped.err.contains("durduruldu")) << stopped.err.toStdString();
    EXPECT_TRUE(stopped.out.contains("Fail.")) << stopped.out.toStdString();
    EXPECT_EQ(stopped.out.count("  Fail.\n"), 1) << "the second terminal was not started";
    const QJsonObject after = sim.state(0);
    EXPECT_EQ(after["recordCount"].toInt(), Records) << "nothing cleared";
    EXPECT_EQ(after["readMark"].toInt(), 0) << "nothing counted as delivered";
    EXPECT_TRUE(after["enabled"].toBool());
    const QByteArray firstData = file("data.txt");
    EXPECT_EQ(firstData, file("backup.txt")) << "both files hold the same whole lines";
    const auto firstLines = wholeLines(firstData, "data.txt");
    EXPECT_GT(firstLines.size(), 0);
    EXPECT_LT(firstLines.size(), Records);

    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
    const CliRun healthy = collect({"--new", "--delete"});
    // What the stopped run wrote is told, not written again.
    EXPECT_EQ(healthy.exitCode, 1) << healthy.err.toStdString();
    EXPECT_TRUE(healthy.err.contains(QStringLiteral("önceki yarım aktarımın %1 kaydı zaten dosyalardaydı; "
                                                    "yeniden yazılmadı")
                                         .arg(QLocale(QLocale::Turkish).toString(firstLines.size()))))
        << healthy.err.toStdString();
    EXPECT_EQ(sim.state(0)["recordCount"].toInt(), 0);
    // Records are unique lines (one a second at least): each is in the files
    // once.
    const QByteArray healed = file("data.txt");
    EXPECT_EQ(healed, file("backup.txt"));
    const auto lines = wholeLines(healed, "data.txt");
    EXPECT_EQ(QSet<QByteArray>(lines.begin(), lines.end()).size(), Records);
    EXPECT_EQ(lines.size(), Records);
}

INSTANTIATE_TEST_SUITE_P(Points, StopTest,
                         ::testing::Values(StopCase{"termAtFirstLine", SIGTERM, 1},
                                           StopCase{"intMidway", SIGINT, 20'000'000},
                                           StopCase{"hupLate", SIGHUP, 50'000'000}),
                         [](const auto& p) { return std::string(p.param.name); });

// A data or backup path that names something that is no regular file takes
// no line as a file does (/dev/null swallows them all, and the terminal would
// be cleared of them): the run is refused before any terminal is reached, and
// says which file and why. A healthy run afterwards collects everything.
TEST_F(DurabilityTest, RecordFileThatIsNoFileTouchesNoTerminal) {
    Termsim sim({terminal("SBXPC", 1, 100)});
    ASSERT_TRUE(sim.started());
    const QByteArray expected = test::expectedLines(sim.state(0), 1, false, true);
    const QString folder = dir.filePath("special");
    ASSERT_TRUE(QDir().mkpath(folder + "/folder"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/fifo").constData(), 0600), 0);
    const struct {
        const char* name;
        std::function<void(DurabilityTest&)> setUp;
        QString path;
        const char* kind;
    } cases[] = {
        {"null as data", [](DurabilityTest& t) { t.dataFileAt("/dev/", "null"); }, "veri dosyası /dev/null",
         "karakter aygıtı"},
        {"full as data", [](DurabilityTest& t) { t.dataFileAt("/dev/", "full"); }, "veri dosyası /dev/full",
         "karakter aygıtı"},
        {"zero as backup",
         [](DurabilityTest& t) {
             t.editSettings("backup=" + t.dir.path() + "/\nbackupFile=backup.txt",
                            "backup=/dev/\nbackupFile=zero");
         },
         "yedek dosyası /dev/zero", "karakter aygıtı"},
        {"fifo as data", [&](DurabilityTest& t) { t.dataFileAt(folder + "/", "fifo"); },
         "veri dosyası " + folder + "/fifo", "FIFO"},
        {"folder as backup",
         [&](DurabilityTest& t) { t.editSettings("backupFile=backup.txt", "backupFile=special/folder"); },
         "yedek dosyası " + dir.filePath("special/folder"), "klasör"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
        c.setUp(*this);
        const CliRun r = collect({"--delete", "--json"});
        EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.path + ": normal bir dosya değil (" + c.kind + ")"))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("hiçbir terminale dokunulmadı")) << r.err.toStdString();
        const QJsonObject s = sim.state(0);
        EXPECT_EQ(s["recordCount"].toInt(), 100) << "every record still on the terminal";
        EXPECT_EQ(s["readMark"].toInt(), 0);
        EXPECT_TRUE(s["enabled"].toBool());
        EXPECT_EQ(s["connectionsServed"].toInt(), 0) << "no terminal was reached";
        EXPECT_EQ(file("data.txt"), "<missing>");
        EXPECT_EQ(file("backup.txt"), "<missing>");
    }
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
    const CliRun healthy = collect({"--new", "--delete"});
    EXPECT_EQ(healthy.exitCode, 0) << healthy.err.toStdString();
    expectEveryRecordInBothFiles(sim, expected);
}

// Only the backup file's disk is full: the line the backup file refuses stays
// in the data file (the terminal may count it as delivered), nothing is
// cleared, and the reason, --json and the summary say how many lines each file
// holds. The next run with room gives the backup file the line it lacks.
TEST_F(DurabilityTest, FullBackupDiskKeepsTheLineInTheDataFileAndCountsEachFile) {
    const QString folder = dir.filePath("backup");
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto failing = [&](Termsim& sim, const QStringList& extra) {
        QFile::remove(dir.filePath("data.txt"));
        QFile::remove(dir.filePath("backup.txt"));
        writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}, {2, "M1 (SBXPC)", 2, 1}});
        editSettings("backup=" + dir.path() + "/", "backup=" + folder + "/");
        return cliOnTmpfs(folder, "8k", false, {"backup.txt"},
                          QStringList{"collect", "--settings", ini, "--delete"} + extra);
    };
    {
        Termsim sim({terminal("SBXPC", 1, 400), terminal("SBXPC", 2, 5)});
        ASSERT_TRUE(sim.started());
        const CliRun r = failing(sim, {});
        if (r.exitCode == 77)
            GTEST_SKIP() << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        const auto data = wholeLines(file("data.txt"), "data.txt");
        ASSERT_GT(data.size(), 1);
        EXPECT_TRUE(
            r.out.contains(QStringLiteral("veri dosyasına %1, yedek dosyasına %2 kayıt satırı yazıldı")
                               .arg(data.size())
                               .arg(data.size() - 1)))
            << r.out.toStdString();
    }
    Termsim sim({terminal("SBXPC", 1, 400), terminal("SBXPC", 2, 5)});
    ASSERT_TRUE(sim.started());
    const QByteArray expected = test::expectedLines(sim.state(0), 1, false, true);
    const CliRun r = failing(sim, {"--json"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    const QByteArray dataBytes = file("data.txt");
    const auto data = wholeLines(dataBytes, "data.txt");
    const auto backup = wholeLines(file("backup.txt"), "backup.txt");
    ASSERT_EQ(backup.size(), data.size() - 1);
    EXPECT_EQ(data.mid(0, backup.size()), backup);
    const QJsonObject doc = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const QJsonObject first = doc["terminals"].toArray()[0].toObject();
    EXPECT_EQ(first["lines"].toInt(), data.size()) << r.out.toStdString();
    EXPECT_EQ(first["backupLines"].toInt(), backup.size()) << r.out.toStdString();
    EXPECT_TRUE(first["reason"].toString().contains(
        QStringLiteral("veri dosyasında %1, yedekte %2 satır").arg(data.size()).arg(backup.size())))
        << r.out.toStdString();
    EXPECT_EQ(doc["lines"].toInt(), data.size());
    EXPECT_EQ(doc["backupLines"].toInt(), backup.size());
    for (int i = 0; i < 2; ++i) {
        const QJsonObject s = sim.state(i);
        EXPECT_EQ(s["recordCount"].toInt(), i == 0 ? 400 : 5) << "nothing cleared";
        EXPECT_TRUE(s["enabled"].toBool());
    }

    // With room again: the backup file first gets the line it lacks.
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
    const CliRun healthy = collect({"--new", "--delete"});
    EXPECT_EQ(healthy.exitCode, 1) << "the mended backup file is a warning";
    EXPECT_TRUE(healthy.err.contains("backup.txt: eksik 1 satır veri dosyasından eklendi"))
        << healthy.err.toStdString();
    EXPECT_EQ(file("backup.txt"), file("data.txt"));
    EXPECT_TRUE(file("data.txt").startsWith(dataBytes));
    expectEveryRecordInBothFiles(sim, expected);
}

// A run killed inside a record's writes leaves a line cut short in one file;
// the next run mends it as it opens the files (cut where no file holds the line
// whole, completed from the other file where one does), says so, and both
// files end with the same whole lines.
TEST_F(DurabilityTest, LineCutByAKillIsMendedByTheNextRun) {
    enum Cut { DataCutBackupWithout, BackupCut, DataCutBackupWhole };
    for (const Cut cut : {DataCutBackupWithout, BackupCut, DataCutBackupWhole}) {
        SCOPED_TRACE(cut);
        QFile::remove(dir.filePath("data.txt"));
        QFile::remove(dir.filePath("backup.txt"));
        Termsim sim({terminal("SBXPC", 1, 20)});
        ASSERT_TRUE(sim.started());
        writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
        ASSERT_EQ(collect({"--all", "--no-delete"}).exitCode, 0);
        const QByteArray whole = file("data.txt");
        const auto lines = wholeLines(whole, "data.txt");
        ASSERT_EQ(lines.size(), 20);
        const qsizetype lastLine = lines.last().size() + 2;
        const qsizetype kept = whole.size() - lastLine + 11; // "001,000014," of the last line
        const auto cutTo = [&](const char* name, qsizetype size) {
            ASSERT_EQ(::truncate(QFile::encodeName(dir.filePath(name)).constData(), size), 0);
        };
        const char* expect = nullptr;
        switch (cut) {
        case DataCutBackupWithout:
            cutTo("data.txt", kept);
            cutTo("backup.txt", whole.size() - lastLine);
            expect = "data.txt: yarım kalan son satırı '";
            break;
        case BackupCut:
            cutTo("backup.txt", kept);
            expect = "backup.txt: yarım kalan son satırı veri dosyasından tamamlandı";
            break;
        case DataCutBackupWhole:
            cutTo("data.txt", kept);
            expect = "data.txt: yarım kalan son satırı yedek dosyasından tamamlandı";
            break;
        }
        const CliRun r = collect({"--all", "--no-delete"});
        EXPECT_EQ(r.exitCode, 1) << "a mended file is a warning";
        EXPECT_TRUE(r.err.contains(expect)) << r.err.toStdString();
        const QByteArray data = file("data.txt");
        EXPECT_EQ(data, file("backup.txt"));
        const auto after = wholeLines(data, "data.txt");
        // The cut record came again with the second read of all records.
        EXPECT_EQ(after.size(), cut == DataCutBackupWithout ? 39 : 40);
        EXPECT_EQ(after.mid(after.size() - 20), lines);
    }
}

// A cut connection at several points of the bulk answer, for all four models:
// nothing written or cleared, the read mark unmoved, the terminal enabled again
// over a new connection.
struct DropCase {
    const char* family;
    const char* model;
    int dropAfter;
    bool all;
};

void PrintTo(const DropCase& c, std::ostream* os) {
    *os << c.model << ", drop after " << c.dropAfter << (c.all ? ", all" : ", new");
}

class DropTest : public DurabilityTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropTest, CutConnectionLeavesTheTerminalEnabledAndWhole) {
    const DropCase c = GetParam();
    QJsonObject t = terminal(c.family, 1, 50);
    t["faults"] = QJsonObject{{"dropAfter", c.dropAfter}};
    Termsim sim({t});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, c.model, 1, 0}});
    const CliRun r = collect({c.all ? "--all" : "--new", "--delete"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("okuma başlatma başarısız")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("devre dışı kalmış")) << r.err.toStdString();
    const QJsonObject s = sim.state(0);
    EXPECT_EQ(s["recordCount"].toInt(), 50);
    EXPECT_EQ(s["readMark"].toInt(), 0);
    EXPECT_TRUE(s["enabled"].toBool());
    EXPECT_EQ(file("data.txt"), "<missing>");
}

INSTANTIATE_TEST_SUITE_P(Models, DropTest,
                         ::testing::Values(DropCase{"SBXPC", "M1 (SBXPC)", 0, false},
                                           DropCase{"SBXPC", "M1 (SBXPC)", 49, true},
                                           DropCase{"SB100DSPC", "M2 (SB100DSP)", 10, false},
                                           DropCase{"SB100DSPC", "M2 (SB100DSP)", 0, true},
                                           DropCase{"FP_CLOCK", "Quorvex", 25, false},
                                           DropCase{"FP_CLOCK", "Quorvex", 49, true},
                                           DropCase{"FK524PXN", "Nideka X 659 U", 1, false},
                                           DropCase{"FK524PXN", "Nideka X 659 U", 30, true}),
                         [](const auto& p) {
                             return std::string(p.param.family) + "_" + std::to_string(p.param.dropAfter) +
                                    (p.param.all ? "_all" : "_new");
                         });

// An answer larger than a client takes leaves the connection unusable; the
// terminal is still put back into operation.
TEST_F(DurabilityTest, OversizeAnswerLeavesTheTerminalEnabled) {
    QJsonObject t = terminal("FP_CLOCK", 1, 20);
    t["faults"] = QJsonObject{{"oversize", true}};
    Termsim sim({t});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "Quorvex", 1, 0}});
    const CliRun r = collect({"--delete"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("okuma başlatma başarısız: geçersiz çerçeve uzunluğu")) << r.err.toStdString();
    const QJsonObject s = sim.state(0);
    EXPECT_EQ(s["recordCount"].toInt(), 20);
    EXPECT_TRUE(s["enabled"].toBool());
}

// The fetch that ends a read of new records is where the terminal learns they
// were taken; when telling it fails, the terminal still succeeds (every line is
// in both files) but the operator learns that the records will come again.
TEST_F(DurabilityTest, FailedEndOfReadIsReportedAndTheRecordsComeAgain) {
    QJsonObject t = terminal("SBXPC", 1, 6);
    t["faults"] = QJsonObject{{"fail", QJsonArray{"ackRead"}}};
    Termsim sim({t});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
    const CliRun r = collect({"--new", "--no-delete"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains("  Ok.\n"));
    EXPECT_TRUE(r.err.contains("Ok.: okumanın sonu terminale bildirilemedi")) << r.err.toStdString();
    EXPECT_EQ(sim.state(0)["readMark"].toInt(), 0);
    EXPECT_EQ(collect({"--new", "--no-delete"}).exitCode, 1);
    EXPECT_EQ(file("data.txt").count("\r\n"), 12) << "delivered again";
}

// Each kind of failure names its step and the system's or the terminal's text
// on standard error, with the terminal's address and model.
TEST_F(DurabilityTest, EveryFailureKindGivesItsReason) {
    QJsonObject refusing = terminal("SBXPC", 1, 3);
    refusing["faults"] = QJsonObject{{"refuse", true}};
    QJsonObject cut = terminal("SBXPC", 1, 3);
    cut["faults"] = QJsonObject{{"dropAfter", 1}};
    QJsonObject silent = terminal("SBXPC", 1, 3);
    silent["faults"] = QJsonObject{{"delayMs", 1000}};
    QJsonObject locked = terminal("SBXPC", 1, 3);
    locked["password"] = 99;
    Termsim sim({terminal("SBXPC", 1, 3), refusing, cut, silent, locked});
    ASSERT_TRUE(sim.started());

    const struct {
        const char* name;
        std::size_t sim;
        std::function<void(DurabilityTest&)> setUp;
        QStringList reason;
    } cases[] = {
        {"file locked by another run",
         0,
         [](DurabilityTest&) {}, // the lock is taken below
         {"data.txt açılamadı", "kullanılıyor"}},
        {"folder under a file",
         0,
         [](DurabilityTest& t) { t.dataFileAt(t.dir.filePath("yoklama.ini") + "/", "x"); },
         {"açılamadı", std::strerror(ENOTDIR)}},
        {"backup equal to data",
         0,
         [](DurabilityTest& t) { t.editSettings("backupFile=backup.txt", "backupFile=data.txt"); },
         {"data.txt açılamadı", "veri dosyasının kendisi"}},
        {"refused connection",
         1,
         [](DurabilityTest&) {},
         {"bağlantı başarısız", std::strerror(ECONNREFUSED)}},
        {"cut connection", 2, [](DurabilityTest&) {}, {"okuma başlatma başarısız", "bağlantıyı kapattı"}},
        {"timeout", 3, [](DurabilityTest&) {}, {"başarısız", "yanıt vermedi"}},
        {"wrong password", 4, [](DurabilityTest&) {}, {"bağlantı başarısız", "şifre yanlış"}},
        {"address beyond loopback",
         0,
         [](DurabilityTest& t) { t.editSettings("IP=127.0.0.1", "IP=192.0.2.1"); },
         {"bağlantı başarısız", "bu makinenin dışında"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(sim, {{1, "M1 (SBXPC)", 1, c.sim}});
        c.setUp(*this);
        QFile held(dir.filePath("data.txt"));
        const bool lock = std::string(c.name) == "file locked by another run";
        if (lock) {
            ASSERT_TRUE(held.open(QIODevice::Append));
            ASSERT_EQ(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
        }
        const CliRun r = collect({"--delete"}, {"YOKLAMA_TERMINAL_TIMEOUT_MS=300"});
        held.close();
        EXPECT_EQ(r.exitCode, 1);
        const QString host = c.sim == 0 && std::string(c.name) == "address beyond loopback"
                                 ? QStringLiteral("192.0.2.1")
                                 : sim.at(c.sim).host;
        const QString prefix = QStringLiteral("yoklama-cli: 1. terminal %1:%2 (M1 (SBXPC)): Fail.: ")
                                   .arg(host)
                                   .arg(sim.at(c.sim).port);
        EXPECT_TRUE(r.err.contains(prefix)) << r.err.toStdString();
        for (const QString& part : c.reason)
            EXPECT_TRUE(r.err.contains(part)) << part.toStdString() << " in " << r.err.toStdString();
        if (c.sim == 1)
            continue; // a refusing terminal answers no state query either
        const QJsonObject s = sim.state(c.sim);
        EXPECT_EQ(s["recordCount"].toInt(), 3);
        EXPECT_TRUE(s["enabled"].toBool());
    }
}

// A settings file a scheduled run cannot trust ends with exit code 2 and a
// message that names it, instead of a "successful" run that collects nothing.
TEST_F(DurabilityTest, UntrustworthySettingsExitWithTwo) {
    static const char NulText[] = "[READERS]\ncount=1\n[READER_1]\nIP=127.0.0.1\nmodel=M1 (SB\0XPC)\n";
    // A terminal that collects, then a NUL byte: the second terminal would be
    // lost to the reader and skipped without a word.
    static const char NulLater[] = "[READERS]\ncount=2\n[READER_1]\nIP=127.0.0.1\nPort=1\nmodel=M1 (SBXPC)\n"
                                   "\0[READER_2]\nIP=127.0.0.1\nPort=2\nmodel=M1 (SBXPC)\n";
    const QByteArray longFolder = "[READERS]\ncount=1\n[OUTPUT]\npath=/tmp/" + QByteArray(2100, 'x') +
                                  "/\n[READER_1]\nIP=127.0.0.1\nPort=1\nmodel=M1 (SBXPC)\n";
    const struct {
        const char* name;
        QByteArray content;
        const char* why;
    } cases[] = {
        {"empty", "", "terminal yok"},
        {"binary",
         QByteArray("\x7f"
                    "ELF\x02\x01\x01\x00\x00\x00\xff\xfe",
                    12),
         "NUL"},
        {"nul", QByteArray(NulText, sizeof NulText - 1), "NUL"},
        {"nul after a terminal", QByteArray(NulLater, sizeof NulLater - 1), "NUL"},
        {"folder cut at the length limit", longFolder, "bayttan uzun"},
        {"text input cut at the length limit",
         "[READERS]\ncount=1\n[INPUT]\ntxtFile=/tmp/" + QByteArray(2100, 'x') +
             "\n[READER_1]\nIP=127.0.0.1\nPort=1\nmodel=M1 (SBXPC)\n",
         "[INPUT] txtFile"},
        {"no collected model",
         "[READERS]\ncount=2\n[READER_1]\nmodel=FaceID HanVon\n[READER_2]\nmodel=finger keeper 01\n",
         "terminal yok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        const CliRun r = collect();
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QDir::toNativeSeparators(ini))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.why)) << r.err.toStdString();
        EXPECT_EQ(file("data.txt"), "<missing>");
    }
    // Padding after the last line is no damage.
    QFile padded(ini);
    ASSERT_TRUE(padded.open(QIODevice::WriteOnly | QIODevice::Truncate));
    padded.write(QByteArray("[READERS]\ncount=1\n[READER_1]\nmodel=FaceID HanVon\n") + QByteArray(64, '\0'));
    padded.close();
    const CliRun pad = collect();
    EXPECT_FALSE(pad.err.contains("NUL")) << pad.err.toStdString();
    EXPECT_EQ(cli({"collect", "--settings", dir.path()}).exitCode, 2) << "a folder is no settings file";

    // A file that exists and cannot be read: as an ordinary user, since root
    // reads anything.
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[READERS]\ncount=1\n[READER_1]\nIP=127.0.0.1\nmodel=M1 (SBXPC)\n");
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(ini).constData(), 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QStringList args{"collect", "--settings", ini};
    const CliRun r =
        ::geteuid() == 0
            ? run("setpriv",
                  QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", cliPath()} + args)
            : cli(args);
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("okunamadı")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QDir::toNativeSeparators(ini))) << r.err.toStdString();
}

} // namespace
} // namespace yoklama
