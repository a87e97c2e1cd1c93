#include "collect/ReadJournal.h"
#include "support/CliFixture.h"
#include "support/Termsim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace yoklama {
namespace {

using test::terminal;
using test::Termsim;

using test::CliRun;
using test::expectedLines;
using CliTest = test::CliFixture;
using Reader = test::CliReader;

TEST_F(CliTest, CollectsAllFourModelsByteForByteAndClears) {
    Termsim sim({terminal("SBXPC", 1, 40, 1), terminal("FP_CLOCK", 2, 30, 2), terminal("SB100DSPC", 3, 20, 3),
                 terminal("FK524PXN", 4, 10, 4)});
    ASSERT_TRUE(sim.started());
    std::vector<QJsonObject> before;
    for (std::size_t i = 0; i < 4; ++i)
        before.push_back(sim.state(i));
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0},
                        {2, "Quorvex", 2, 1},
                        {3, "M2 (SB100DSP)", 3, 2},
                        {4, "Nideka X 659 U", 4, 3}});
    const CliRun r = collect({"--delete"});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();

    const QByteArray expected =
        expectedLines(before[0], 1, false, true) + expectedLines(before[1], 2, false, false) +
        expectedLines(before[2], 3, false, false) + expectedLines(before[3], 4, true, false);
    EXPECT_EQ(file("data.txt"), expected);
    EXPECT_EQ(file("backup.txt"), expected);
    EXPECT_EQ(r.out.count("  Ok.\n"), 4);
    EXPECT_TRUE(r.out.contains("100 kayıt satırı")) << r.out.toStdString();

    const int clockSets[] = {1, 0, 0, 1}; // M1 and Nideka set the clock while collecting
    for (std::size_t i = 0; i < 4; ++i) {
        const QJsonObject s = sim.state(i);
        EXPECT_EQ(s["recordCount"].toInt(), 0) << i;
        EXPECT_TRUE(s["enabled"].toBool()) << i;
        EXPECT_EQ(s["clockSetCount"].toInt(), clockSets[i]) << i;
    }
}

TEST_F(CliTest, NewRecordsOnceThenAllRecordsAgain) {
    Termsim sim({terminal("SBXPC", 1, 3)});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{7, "M1 (SBXPC)", 1, 0}}, "scSil=0");
    EXPECT_EQ(collect().exitCode, 0);
    EXPECT_EQ(file("data.txt").count("\r\n"), 3);
    EXPECT_EQ(sim.state(0)["readMark"].toInt(), 3);
    EXPECT_EQ(sim.state(0)["recordCount"].toInt(), 3) << "not cleared without the delete option";

    EXPECT_EQ(collect({"--new"}).exitCode, 0);
    EXPECT_EQ(file("data.txt").count("\r\n"), 3) << "nothing new";
    const CliRun all = collect({"--all", "--verbose"});
    EXPECT_EQ(all.exitCode, 0);
    EXPECT_EQ(file("data.txt").count("\r\n"), 6) << "appended after the earlier lines";
    EXPECT_EQ(all.out.count("007,"), 3) << "verbose echoes the record lines";
}

TEST_F(CliTest, DataFolderWithoutSeparatorRunsIntoTheFileName) {
    Termsim sim({terminal("SBXPC", 1, 2)});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
    QString text = QString::fromUtf8(file("yoklama.ini"));
    text.replace("path=" + dir.path() + "/\n", "path=" + dir.path() + "/veri\n");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
    f.close();
    EXPECT_EQ(collect().exitCode, 0);
    EXPECT_EQ(file("veridata.txt").count("\r\n"), 2);
}

TEST_F(CliTest, BackupEqualToDataFailsAndClearsNothing) {
    Termsim sim({terminal("SBXPC", 1, 5)});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
    QString text =
        QString::fromUtf8(file("yoklama.ini")).replace("backupFile=backup.txt", "backupFile=data.txt");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
    f.close();
    const CliRun r = collect({"--delete"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains("Fail."));
    const QJsonObject s = sim.state(0);
    EXPECT_EQ(s["recordCount"].toInt(), 5);
    EXPECT_TRUE(s["enabled"].toBool()) << "a failed terminal is put back into operation";
}

TEST_F(CliTest, WriteFailureLogsTheErrorLineAndKeepsTheRecords) {
    Termsim sim({terminal("SBXPC", 1, 3000), terminal("SBXPC", 1, 2)});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}, {2, "M1 (SBXPC)", 1, 1}});
    // The data file on a disk that is full.
    const QString full = dir.filePath("full");
    ASSERT_TRUE(QDir().mkpath(full));
    editSettings("path=" + dir.path() + "/", "path=" + full + "/");
    const CliRun r = cliOnTmpfs(full, "4k", true, {"data.txt"}, {"collect", "--settings", ini, "--delete"});
    if (r.exitCode == 77)
        GTEST_SKIP() << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 1);
    // The journal of unfinished reads beside the data file is the first file
    // the full disk refuses: the terminal is then neither disabled nor read.
    const QString prefix = QStringLiteral("Terminal : %1:%2, Hata : %3/%4 yazılamadı")
                               .arg(sim.at(0).host)
                               .arg(sim.at(0).port)
                               .arg(full, QString(JournalFileName));
    EXPECT_TRUE(r.err.contains(prefix)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))) ||
                r.err.contains("boş yer yok"))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("kayıtlar terminalde")) << r.err.toStdString();
    EXPECT_TRUE(sim.state(0)["enabled"].toBool());
    EXPECT_EQ(sim.state(0)["recordCount"].toInt(), 3000) << "nothing cleared";
    EXPECT_EQ(file("backup.txt"), "<missing>") << "no record file opened without its entry";
    EXPECT_TRUE(r.out.contains("0 kayıt satırı yazıldı")) << r.out.toStdString();
    EXPECT_EQ(sim.state(0)["readMark"].toInt(), 0) << "nothing counts as delivered";
    EXPECT_EQ(sim.state(1)["recordCount"].toInt(), 2) << "the second terminal fails the same way";
}

TEST_F(CliTest, DroppedConnectionWritesNothingAndDeliversAgainLater) {
    QJsonObject t = terminal("SBXPC", 1, 20);
    t["faults"] = QJsonObject{{"dropAfter", 5}};
    Termsim sim({t});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
    const CliRun r = collect({"--delete"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains("Fail."));
    EXPECT_EQ(file("data.txt"), "<missing>");
    const QJsonObject s = sim.state(0);
    EXPECT_EQ(s["recordCount"].toInt(), 20);
    EXPECT_EQ(s["readMark"].toInt(), 0);
    // The terminal closed the connection; a new one switched it back on.
    EXPECT_TRUE(s["enabled"].toBool());
}

// A terminal that refuses, one that answers too late, one that takes the
// connection and never answers, and an address beyond this machine each fail
// with their own reason; the others are still collected.
TEST_F(CliTest, UnreachableTerminalsFailEachWithItsOwnReason) {
    QJsonObject refusing = terminal("SBXPC", 1, 1);
    refusing["faults"] = QJsonObject{{"refuse", true}};
    QJsonObject silent = terminal("FP_CLOCK", 1, 1);
    silent["faults"] = QJsonObject{{"delayMs", 5000}};
    QJsonObject blackhole = terminal("FK524PXN", 1, 1);
    blackhole["faults"] = QJsonObject{{"blackhole", true}};
    Termsim sim({refusing, silent, terminal("SB100DSPC", 1, 2), blackhole});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0},
                        {2, "Quorvex", 1, 1},
                        {3, "M2 (SB100DSP)", 1, 2},
                        {4, "FaceID HanVon", 1, 2},
                        {5, "M1 (SBXPC)", 1, 2},
                        {6, "Nideka X 659 U", 1, 3}});
    editSettings(
        QStringLiteral("[READER_5]\nsiraNo=5\nIP=%1\nPort=%2").arg(sim.at(2).host).arg(sim.at(2).port),
        "[READER_5]\nsiraNo=5\nIP=192.0.2.1\nPort=5005");
    const CliRun r = collect({}, {"YOKLAMA_TERMINAL_TIMEOUT_MS=400"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.count("  Fail.\n"), 4) << r.out.toStdString();
    EXPECT_EQ(r.out.count("  Ok.\n"), 1);
    EXPECT_TRUE(r.out.contains("atlandı")) << "the model without collection is skipped";
    EXPECT_EQ(file("data.txt").count("\r\n"), 2);

    const auto reason = [&r](int n) {
        const QRegularExpression line(QStringLiteral("^yoklama-cli: %1\\. terminal .*$").arg(n),
                                      QRegularExpression::MultilineOption);
        return line.match(r.err).captured(0);
    };
    const QString refused = reason(1);
    EXPECT_TRUE(refused.contains("bağlantı başarısız: ")) << refused.toStdString();
    EXPECT_TRUE(refused.contains(QString::fromLocal8Bit(std::strerror(ECONNREFUSED))))
        << refused.toStdString();
    const QString silentReason = reason(2);
    EXPECT_TRUE(silentReason.contains("yanıt vermedi (400 ms)")) << silentReason.toStdString();
    const QString remote = reason(5);
    EXPECT_TRUE(remote.contains("192.0.2.1 bu makinenin dışında")) << remote.toStdString();
    const QString hung = reason(6);
    EXPECT_TRUE(hung.contains("yanıt vermedi (400 ms)")) << hung.toStdString();
    EXPECT_EQ(sim.state(3)["recordCount"].toInt(), 1) << "the hung terminal keeps its records";
    EXPECT_EQ(reason(3), "") << "the reachable terminal has no reason line";
}

// Contradicting options are refused before any terminal is reached, even with
// a settings file that would collect.
TEST_F(CliTest, ContradictingOptionsAreRefusedWithAValidSettingsFile) {
    Termsim sim({terminal("SBXPC", 1, 4)});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}}, "scSil=1");
    const struct {
        QStringList options;
        const char* message;
    } cases[] = {
        {{"--new", "--all"}, "--new ve --all birlikte kullanılamaz"},
        {{"--all", "--new"}, "--new ve --all birlikte kullanılamaz"},
        {{"--delete", "--no-delete"}, "--delete ve --no-delete birlikte kullanılamaz"},
        {{"--no-delete", "--delete"}, "--delete ve --no-delete birlikte kullanılamaz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const CliRun r = collect(c.options);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
    const QJsonObject s = sim.state(0);
    EXPECT_EQ(s["connectionsServed"].toInt(), 0) << "no terminal was reached";
    EXPECT_EQ(s["recordCount"].toInt(), 4);
    EXPECT_EQ(file("data.txt"), "<missing>");
    EXPECT_EQ(collect().exitCode, 0) << "the same file collects without the contradiction";
    EXPECT_EQ(sim.state(0)["recordCount"].toInt(), 0);
}

// desen=2 puts the Quorvex record's fourth value third, in the ten-digit layout.
TEST_F(CliTest, QuorvexLayoutTwoEndToEnd) {
    QJsonObject t{
        {"family", "FP_CLOCK"},
        {"device", 4},
        {"records",
         QJsonArray{
             QJsonObject{{"person", 4711}, {"time", "2021-11-10T08:05:07"}, {"verify", 3}, {"inout", 6}},
             QJsonObject{{"person", 12}, {"time", "2022-01-02T17:30:59"}, {"verify", 8}, {"inout", 9}}}}};
    Termsim sim({t});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{2, "Quorvex", 4, 0}}, "desen=2");
    const CliRun r = collect({"--all", "--delete"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray expected =
        "002,0000004711,6,2021/11/10,08:05:00\r\n002,0000000012,9,2022/01/02,17:30:00\r\n";
    EXPECT_EQ(file("data.txt"), expected);
    EXPECT_EQ(file("backup.txt"), expected);
    EXPECT_EQ(sim.state(0)["recordCount"].toInt(), 0);
    EXPECT_TRUE(sim.state(0)["enabled"].toBool());
}

// A count that would drop a terminal is refused before any terminal is
// reached, naming the file and the key.
TEST_F(CliTest, DamagedCountIsRefusedNamingTheKey) {
    Termsim sim({terminal("SBXPC", 1, 3), terminal("SBXPC", 1, 4)});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}, {2, "M1 (SBXPC)", 1, 1}});
    editSettings("count=2\n", "count=2x\n");
    const CliRun r = collect();
    EXPECT_EQ(r.exitCode, 2) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QDir::toNativeSeparators(ini) + ": [READERS] count değeri \"2x\""))
        << r.err.toStdString();
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(sim.state(i)["connectionsServed"].toInt(), 0) << i;
    EXPECT_EQ(file("data.txt"), "<missing>");
}

// A FIFO where the settings file or the password key should be: the run ends
// with a reason that names the file, instead of waiting in open() for a writer
// that never comes (a scheduled run would pile up behind it).
TEST_F(CliTest, FifoAsSettingsOrKeyFileEndsTheRunWithItsReason) {
    Termsim sim({terminal("SBXPC", 1, 2)});
    ASSERT_TRUE(sim.started());
    const QString key = dir.filePath("config/yoklama/sifre.key");
    const struct {
        const char* name;
        QString fifo;
        int exitCode;
    } cases[] = {{"settings", ini, 2}, {"key", key, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(ini);
        QFile::remove(key);
        writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
        // A password stored protected: loading it needs the key.
        editSettings("sifre=0\n", "sifre=P1:" + QString(56, 'A') + "\n");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(key).path()));
        QFile::remove(c.fifo);
        ASSERT_EQ(::mkfifo(QFile::encodeName(c.fifo).constData(), 0600), 0);
        QProcess p;
        start(p, cliPath(), {"collect", "--settings", ini});
        const bool ended = p.waitForFinished(60000);
        if (!ended) {
            p.kill();
            p.waitForFinished();
        }
        ASSERT_TRUE(ended) << "yoklama-cli waits on the FIFO";
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), c.exitCode) << err.toStdString();
        EXPECT_TRUE(err.contains(QDir::toNativeSeparators(c.fifo))) << err.toStdString();
        EXPECT_TRUE(err.contains("normal bir dosya değil (FIFO)")) << err.toStdString();
    }
}

// The toolkit's own option errors and the system's error texts come out in
// Turkish whatever language the environment asks for: the program starts with
// them, and the test process with the same start computes the system's text.
TEST_F(CliTest, OptionErrorsAndSystemTextsAreTurkishWhateverTheEnvironment) {
    Termsim sim({[] {
        QJsonObject refusing = terminal("SBXPC", 1, 1);
        refusing["faults"] = QJsonObject{{"refuse", true}};
        return refusing;
    }()});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}});
    const QString refused =
        QStringLiteral("bağlantı kurulamadı: ") + QString::fromLocal8Bit(std::strerror(ECONNREFUSED));
    const QStringList environments[] = {
        {},
        {"LANG=en_US.UTF-8", "LANGUAGE=en_US:en"},
        {"LC_ALL=C", "LANGUAGE=en"},
        {"LC_ALL=tr_TR.UTF-8"},
    };
    for (const QStringList& env : environments) {
        SCOPED_TRACE(env.join(' ').toStdString());
        const CliRun missing = cli({"collect", "--settings"}, env);
        EXPECT_EQ(missing.exitCode, 2);
        EXPECT_EQ(missing.err,
                  "yoklama-cli: '--settings' sonrası değer eksik.\n(yardım için: yoklama-cli --help)\n");
        const CliRun unknown = cli({"collect", "--bogus"}, env);
        EXPECT_EQ(unknown.exitCode, 2);
        EXPECT_EQ(unknown.err,
                  "yoklama-cli: Bilinmeyen seçenek 'bogus'.\n(yardım için: yoklama-cli --help)\n");
        const CliRun r = collect({}, env);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(refused)) << r.err.toStdString();
    }
}

TEST_F(CliTest, UsageAndSettingsErrorsExitWithTwo) {
    EXPECT_EQ(cli({}).exitCode, 2);
    const CliRun help = cli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("collect"));
    // The help is no format: the Windows folder it names is shown as written.
    EXPECT_TRUE(help.out.contains("Windows'ta %APPDATA%\\Yoklama içinde")) << help.out.toStdString();
    EXPECT_EQ(cli({"collect", "--bogus"}).exitCode, 2);
    EXPECT_EQ(cli({"collect", "--settings", dir.filePath("none.ini")}).exitCode, 2);
    EXPECT_EQ(cli({"collect", "--settings", dir.path()}).exitCode, 2) << "a folder is no settings file";
    EXPECT_EQ(cli({"frobnicate"}).exitCode, 2);
}

} // namespace
} // namespace yoklama
