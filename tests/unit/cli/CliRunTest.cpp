/*
 * Runs the whole command line program inside the test process and checks its exit code, standard
 * output and standard error for the collect, clock, door and convert commands. A test writes an
 * ini file into its own temporary folder, scripts how the controls answer, then calls cli(), which
 * builds a CliEnvironment around two captured files and passes it to runCli. The recording
 * controls take the place of real terminals and write their calls to a shared event list, which
 * shows whether a terminal was reached and with what arguments. Table-driven suites derive from
 * the same fixture and supply commands, failing calls and expected texts. A stop request outlives
 * the run that it ends, so it has to be cleared between tests.
 */
#include "cli/ConsoleHost.h"
#include "cli/ExitCodes.h"
#include "cli/YoklamaCli.h"
#include "platform/DataProtection.h"
#include "platform/RunLock.h"
#include "qtpath/QtPath.h"
#include "support/CapturedFile.h"
#include "support/RecordingControl.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace yoklama::cli {
namespace {

// A spreadsheet application that is never there.
class NoAutomation final : public platform::AutomationFactory {
public:
    // Throws instead of returning null, so a conversion that gets as far as asking for the
    // application takes its "no spreadsheet program" path on any machine, whatever is installed
    // there.
    std::unique_ptr<platform::AutomationObject> createAutomation(std::string_view progId) override {
        throw DispatchError("Sınıf kayıtlı değil: " + std::string(progId));
    }
};

// Both streams are kept as raw UTF-8 bytes; tests go through QString::fromUtf8 where they compare
// with a QString.
struct CliResult {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

// yoklama-cli run in this process over a settings file in a temporary folder,
// its terminals answered by recording controls.
class CliRunTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared: ini is built from dir, and controls
    // keeps a reference to events, so dir must stay before ini and events before controls.
    QTemporaryDir dir;
    QString ini = dir.filePath("yoklama.ini");
    std::vector<std::string> events;
    test::RecordingFactory controls{events};
    // Which of the run's two streams are a terminal.
    bool outIsTerminal = false;
    // With both flags false a run behaves as if its two streams were redirected; a test that wants
    // a terminal sets them before calling cli().
    bool errIsTerminal = false;
    // The passwords' protection; the platform's with a key file in the folder when empty.
    std::function<std::unique_ptr<platform::DataProtection>()> protection;

    // The stop request is set through a static call, not kept in the fixture. Without this reset,
    // the SIGTERM requested by one test would stop the runs of the tests after it.
    void TearDown() override { ConsoleHost::requestStop(0); }

    // Replaces every %1 with the temporary folder. The check for %1 is needed because QString::arg
    // warns about a text that has no place marker. The file is closed when the function returns,
    // so its content is on disk before a run reads it. A failed ASSERT leaves only this helper;
    // the calling test goes on.
    void writeIni(const QString& text) {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((text.contains("%1") ? text.arg(dir.path()) : text).toUtf8());
    }
    // Two M1 terminals, output into the temporary folder.
    void writeTwoTerminals() {
        // The password test rewrites the literal text "sifre=0" in this file, so spelling these
        // two lines differently would turn its replacement into nothing. The two addresses differ
        // so that output can be matched to one terminal.
        writeIni(
            "[READERS]\ncount=2\n[OUTPUT]\npath=%1/\npathFile=data.txt\nbackup=%1/\nbackupFile=backup.txt\n"
            "[READER_1]\nsiraNo=1\nIP=127.0.0.1\nPort=4370\ncihazId=1\nsifre=0\nmodel=M1 (SBXPC)\n"
            "[READER_2]\nsiraNo=2\nIP=127.0.0.2\nPort=4370\ncihazId=2\nsifre=0\nmodel=M1 (SBXPC)\n");
    }
    // Runs the program once and returns what it left. By default the executable's folder is
    // dir/bin, which is not created here, so a run without --settings finds no file there; passing
    // dir.path() makes it find ini. An empty userFolder stands for a program that keeps its
    // settings beside itself.
    CliResult cli(const QStringList& args, const QString& exeDir = {}, const QString& userFolder = {}) {
        test::CapturedFile out, err;
        CliEnvironment env;
        env.exeDir = exeDir.isEmpty() ? dir.filePath("bin") : exeDir;
        env.userFolder = userFolder;
        env.out = out.file();
        env.err = err.file();
        // The path is worked out here and captured by value, so the protection factory does not
        // depend on this local variable's lifetime.
        const auto key = toPath(dir.filePath("key"));
        env.protection = protection ? protection : [key] { return platform::makeDataProtection(key); };
        // The run takes ownership of the factory it is given, so it gets a wrapper while the
        // fixture keeps the real one. The events are thus still there after the run, and those of
        // several runs in one test add up in the same list.
        env.controls = [this] { return std::make_unique<test::ForwardingFactory>(controls); };
        env.automation = [] { return std::make_unique<NoAutomation>(); };
        // Compares stream pointers with the two captured files, so any other stream counts as no
        // terminal. The flags are read through this at the moment of the question, not copied when
        // the environment is built.
        env.isTerminal = [this, o = out.file(), e = err.file()](std::FILE* f) {
            return (f == o && outIsTerminal) || (f == e && errIsTerminal);
        };
        // The program's own name goes first, as in argv; the tests pass only what follows it.
        const int code = runCli(QStringList{"yoklama-cli"} + args, env);
        return {code, out.text(), err.text()};
    }
    // The form of arg() with two arguments fills both markers in one pass, so a percent sign and
    // digit inside the path are not taken for a marker.
    QString settingsError(const QString& message) const {
        return QStringLiteral("yoklama-cli: ayar dosyası %1: %2\n")
            .arg(QDir::toNativeSeparators(ini), message);
    }
};

// The settings file is valid and lists two terminals, so the refusal can only come from the
// arguments.
TEST_F(CliRunTest, AUsageErrorReadsNoSettingsAndReachesNoTerminal) {
    writeTwoTerminals();
    const CliResult r = cli({"clock", "--settings", ini, "--new", "--all"});
    EXPECT_EQ(r.exitCode, ExitUsage);
    EXPECT_TRUE(events.empty());
    // A run that takes the lock leaves this file behind, as the user folder test expects of its
    // own, so its absence shows that the run ended earlier.
    EXPECT_FALSE(QFile::exists(ini + ".lock")) << "refused before the lock";
}

TEST_F(CliRunTest, WithoutSettingsOptionTheWindowsFileBesideTheExecutableIsRead) {
    // Missing there: said with its full name.
    CliResult r = cli({"clock"});
    EXPECT_EQ(r.exitCode, ExitUsage);
    EXPECT_EQ(QString::fromUtf8(r.err),
              "yoklama-cli: ayar dosyası bulunamadı: " + dir.filePath("bin/yoklama.ini") +
                  "\n(yardım için: yoklama-cli --help)\n");
    writeTwoTerminals();
    // The executable's folder is now the one that holds ini, and the JSON names the file that was
    // read.
    r = cli({"clock", "--json"}, dir.path());
    EXPECT_EQ(r.exitCode, ExitOk) << r.err.data();
    EXPECT_EQ(QJsonDocument::fromJson(r.out).object().value("settings").toString(),
              QDir::toNativeSeparators(ini));
}

TEST_F(CliRunTest, WhereTheWindowKeepsItsUsersSettingsTheyAreReadFromThere) {
    // An installed program: the settings of the old place, beside it, are
    // copied once to the user folder and read there, with the records where
    // they went; the records of a new user's settings go to the user folder.
    writeIni("[READERS]\ncount=1\n[READER_1]\nIP=127.0.0.1\nPort=4370\nmodel=M1 (SBXPC)\n");
    // Neither level of this folder exists yet; the run has to create both.
    const QString user = dir.filePath("user/Yoklama");
    CliResult r = cli({"collect", "--json"}, dir.path(), user);
    EXPECT_EQ(r.exitCode, ExitOk) << r.err.data();
    const QJsonObject report = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(report.value("settings").toString(), QDir::toNativeSeparators(user + "/yoklama.ini"));
    EXPECT_TRUE(QFile::exists(user + "/yoklama.ini.lock")) << "the run lock goes with the settings";
    QFile copy(user + "/yoklama.ini");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The ini written above has no [OUTPUT] section, so this line was added during the copy: with
    // the program in /tmp/x it reads "path=/tmp/x/".
    EXPECT_TRUE(copy.readAll().contains("path=" + QDir::toNativeSeparators(dir.path()).toUtf8() + "/\n"))
        << "the records go on where they went";

    // A file named on the command line is read where it is.
    r = cli({"clock", "--json", "--settings", ini}, dir.path(), user);
    EXPECT_EQ(r.exitCode, ExitOk) << r.err.data();
    EXPECT_EQ(QJsonDocument::fromJson(r.out).object().value("settings").toString(),
              QDir::toNativeSeparators(ini));
}

TEST_F(CliRunTest, SettingsThatCannotMoveToTheUserFolderAreReadInTheOldPlaceWithAWarning) {
    writeTwoTerminals();
    const QString user = dir.filePath("taken");
    // A plain file with the folder's name keeps the folder from being created, which works
    // whatever rights the test runs with.
    QFile blocker(user);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const CliResult r = cli({"clock", "--json"}, dir.path(), user);
    EXPECT_EQ(r.exitCode, ExitOk) << r.err.data();
    EXPECT_EQ(QJsonDocument::fromJson(r.out).object().value("settings").toString(),
              QDir::toNativeSeparators(ini));
    // The warning must come first on standard error, while the exit code stays ExitOk: falling
    // back to the old place is not a failure.
    EXPECT_TRUE(r.err.startsWith("uyarı: Ayarlar " + QDir::toNativeSeparators(user).toUtf8() + " klasöründe"))
        << r.err.data();
}

struct SettingsCase {
    const char* name;
    const char* command;
    const char* ini; // %1: the temporary folder
    int exitCode;
    const char* message; // of the settings file, on standard error; empty: none
};
// GoogleTest finds PrintTo by the parameter's type and then shows the case name in failure
// messages, not the bytes of the struct. The other case types have one for the same reason.
void PrintTo(const SettingsCase& c, std::ostream* os) {
    *os << c.name;
}

// The second base adds GetParam() to the fixture, so table cases use the same cli() and controls
// as the single tests. The other table suites are built the same way.
class CliSettingsRuleTest : public CliRunTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(CliSettingsRuleTest, RefusesOrRunsByTheCommand) {
    const SettingsCase& c = GetParam();
    writeIni(QString::fromUtf8(c.ini));
    const CliResult r = cli({c.command, "--settings", ini, "-q"});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.data();
    // Matched at the end of standard error, so warnings may come before the message. A case with
    // an empty message checks only the exit code.
    if (*c.message != '\0') {
        EXPECT_TRUE(QString::fromUtf8(r.err).endsWith(settingsError(QString::fromUtf8(c.message))))
            << r.err.data();
    }
    // A refusal over the settings must come before any terminal is contacted, otherwise some
    // terminals could be changed by a run that reports a usage error.
    if (c.exitCode == ExitUsage) {
        EXPECT_TRUE(events.empty());
    }
}

const char* const NoTerminalListed = "[READERS]\ncount=0\n[OUTPUT]\npath=%1/\npathFile=d.txt\nbackup=%1/\n"
                                     "backupFile=b.txt\n";
// Compared word for word, including the order of the models, so this text has to follow any change
// in the list that the program prints.
const char* const NoCollectedModel = "bu sürümün aktarabildiği modelde (\"M1 (SBXPC)\", \"M2 (SB100DSP)\", "
                                     "\"Quorvex\", \"Finger Keeper 01\", \"Nideka X 659 U\") terminal yok";
// Leaves out Port, cihazId and sifre on purpose or not, the clock case still expects ExitOk, so
// these keys must remain optional.
const char* const UnknownModelOnly =
    "[READERS]\ncount=1\n[READER_1]\nsiraNo=1\nIP=127.0.0.1\nmodel=bilinmeyen\n";

// The last argument names each test after its case. GoogleTest requires these names to be unique
// within the suite and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, CliSettingsRuleTest,
    ::testing::Values(
        SettingsCase{"damaged", "convert", "[READERS]\ncount=abc\n", ExitUsage, "bozuk; aktarım yapılmadı"},
        SettingsCase{"collectNoModel", "collect", UnknownModelOnly, ExitUsage, NoCollectedModel},
        // The clock reaches a terminal of any model through the M1 sequence.
        SettingsCase{"clockUnknownModel", "clock", UnknownModelOnly, ExitOk, ""},
        // The default terminal of a file that lists none is of no collected model.
        SettingsCase{"collectNoneListed", "collect", NoTerminalListed, ExitUsage, NoCollectedModel},
        SettingsCase{"doorNoneListed", "door", NoTerminalListed, ExitUsage,
                     "listelenmiş terminal yok (hiçbir terminal bölümünde IP yok)"},
        SettingsCase{"clockNoneListed", "clock", NoTerminalListed, ExitUsage,
                     "listelenmiş terminal yok (hiçbir terminal bölümünde IP yok)"},
        // The conversion needs no terminal; with no input file it writes nothing.
        SettingsCase{"convertNoneListed", "convert", NoTerminalListed, ExitOk, ""}),
    [](const auto& p) { return std::string(p.param.name); });

// The lock is held by another RunLock object in the same process until the test ends, so the lock
// has to conflict between objects and not just between processes.
TEST_F(CliRunTest, ASecondRunOverTheSameSettingsLeavesWithFive) {
    writeTwoTerminals();
    platform::RunLock held;
    ASSERT_EQ(held.tryLock(toPath(ini)), platform::RunLock::Result::Locked);
    const CliResult r = cli({"collect", "--settings", ini});
    EXPECT_EQ(r.exitCode, ExitLocked);
    EXPECT_EQ(r.err.toStdString(),
              "yoklama-cli: aynı ayar dosyasıyla başka bir aktarım ya da dönüştürme sürüyor (" +
                  held.path().string() + " kilitli)\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(events.empty());
}

// The exit code of a run over the terminals, and the same code in its JSON.
struct ExitCase {
    const char* name;
    const char* command;
    const char* failingCall; // answered false by the controls; empty: none
    int exitCode;
};
void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.name;
}

class CliExitCodeTest : public CliRunTest, public ::testing::WithParamInterface<ExitCase> {};

// Each case runs twice, as text and as JSON, and both must give the same exit code. The summary
// must count both terminals even when each of them failed.
TEST_P(CliExitCodeTest, FollowsHowTheTerminalsEnded) {
    const ExitCase& c = GetParam();
    writeTwoTerminals();
    // Keyed by the call's name alone, so the answer is false for both terminals and in both runs.
    if (*c.failingCall != '\0')
        controls.script.results[c.failingCall] = false;
    CliResult r = cli({c.command, "--settings", ini});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out.data() << r.err.data();
    EXPECT_TRUE(r.out.contains("Özet: 2 terminal, ")) << r.out.data();
    r = cli({c.command, "--settings", ini, "--json"});
    EXPECT_EQ(r.exitCode, c.exitCode);
    // A missing field reads as -1 here, so it cannot pass for an exit code of 0.
    EXPECT_EQ(QJsonDocument::fromJson(r.out).object().value("exitCode").toInt(-1), c.exitCode)
        << r.out.data();
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliExitCodeTest,
    ::testing::Values(ExitCase{"clockOk", "clock", "", ExitOk},
                      ExitCase{"clockRefused", "clock", "SyncTerminalClock", ExitTerminalFailed},
                      ExitCase{"collectNotConnected", "collect", "ConnectNetwork", ExitTerminalFailed},
                      ExitCase{"doorNotConnected", "door", "ConnectNetwork", ExitTerminalFailed}),
    [](const auto& p) { return std::string(p.param.name); });

// A Nideka terminal's clock passes two sequences; a failed M1 step under the
// last "Ok." is a warning, counted and exited as any other.
struct TwoStepCase {
    const char* name;
    const char* failingCall; // the whole call answered false once a run; empty: none
    int exitCode;
    const char* outcome;
    const char* status;
    const char* reasonHas; // empty: no reason
    const char* summary;   // the summary line's counts
};
void PrintTo(const TwoStepCase& c, std::ostream* os) {
    *os << c.name;
}

class CliNidekaClockTest : public CliRunTest, public ::testing::WithParamInterface<TwoStepCase> {};

TEST_P(CliNidekaClockTest, CountsAFailedStepUnderTheLastOk) {
    const TwoStepCase& c = GetParam();
    writeIni("[READERS]\ncount=1\n[READER_1]\nsiraNo=7\nIP=127.0.0.1\nPort=4370\ncihazId=1\nsifre=0\n"
             "model=Nideka X 659 U\n");
    // The scripted failure is used up by one run, so it is armed again before each. Without the
    // second call the JSON run would succeed and differ from the text run.
    const auto failOnce = [&] {
        controls.script.failCalls.clear();
        if (*c.failingCall != '\0')
            controls.script.failCalls[c.failingCall] = 1;
    };
    failOnce();
    CliResult r = cli({"clock", "--settings", ini});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out.data() << r.err.data();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Nideka X 659 U  %1\n").arg(c.status).toUtf8()))
        << r.out.data();
    EXPECT_TRUE(r.out.contains(QByteArray("Özet: 1 terminal, ") + c.summary)) << r.out.data();
    // An empty reasonHas is contained in any text, so the case without a failure checks nothing
    // here.
    EXPECT_TRUE(r.err.contains(c.reasonHas)) << r.err.data();

    failOnce();
    r = cli({"clock", "--settings", ini, "--json"});
    EXPECT_EQ(r.exitCode, c.exitCode);
    const QJsonObject doc = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(doc["exitCode"].toInt(-1), c.exitCode);
    const QJsonObject t = doc["terminals"].toArray().at(0).toObject();
    EXPECT_EQ(t["status"].toString(), c.status);
    EXPECT_EQ(t["outcome"].toString(), c.outcome) << r.out.data();
    // A key that is absent would be undefined, not null, so this also requires the "reason" key to
    // be present when there is nothing to say.
    if (*c.reasonHas == '\0')
        EXPECT_TRUE(t["reason"].isNull()) << r.out.data();
    else
        EXPECT_TRUE(t["reason"].toString().contains(QString::fromUtf8(c.reasonHas))) << r.out.data();
}

// In the middle case the terminal's own sequence succeeds and the M1 step does not connect: the
// line says "Ok.", the summary counts 1 Ok. with 1 warning and 0 Fail., the JSON outcome is
// "warning", and the exit code is still ExitTerminalFailed. When the own step fails, the terminal
// counts as failed and not as warned.
INSTANTIATE_TEST_SUITE_P(
    Table, CliNidekaClockTest,
    ::testing::Values(TwoStepCase{"bothSet", "", ExitOk, "ok", "Ok.", "", "1 Ok. (0 uyarılı), 0 Fail."},
                      TwoStepCase{"m1StepFails", "ConnectNetwork(1,&127.0.0.1,4370,0)", ExitTerminalFailed,
                                  "warning", "Ok.", "M1 (SBXPC) denetimiyle saat ayarı: bağlantı başarısız",
                                  "1 Ok. (1 uyarılı), 0 Fail."},
                      TwoStepCase{"ownStepFails", "ConnectNetwork(127.0.0.1,4370,0)", ExitTerminalFailed,
                                  "failed", "Fail.", "bağlantı başarısız", "0 Ok. (0 uyarılı), 1 Fail."}),
    [](const auto& p) { return std::string(p.param.name); });

// A protection that opens none of its values and says why, as the Windows one
// does for the values of another Windows user.
class OtherUsersProtection final : public platform::DataProtection {
public:
    static constexpr const char* Why = "başka bir Windows kullanıcısı için korunmuş";
    std::string protect(const std::string& secret) override { return "X1:" + secret; }
    std::optional<std::string> unprotect(const std::string&) override { return std::nullopt; }
    // Looks for the prefix at position 0 only. "X1:AAAA" is therefore taken for a protected value,
    // which unprotect() then refuses, and whyNotOpened() supplies the reason.
    bool looksProtected(const std::string& text) const override { return text.rfind("X1:", 0) == 0; }
    std::optional<std::string> whyNotOpened(const std::string&) const override { return Why; }
};

// A scheduled run under another account than the one that saved the settings:
// the reason comes once as a warning before each terminal's, even with -q, and
// the run still goes to every terminal with password 0, which a terminal with
// a password refuses.
TEST_F(CliRunTest, PasswordsThatDoNotOpenAreExplainedOnceAndTheRunGoesOn) {
    writeTwoTerminals();
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    // Replaces both occurrences, so each of the two terminals has a password that does not open.
    text.replace("sifre=0", "sifre=X1:AAAA");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    protection = [] { return std::make_unique<OtherUsersProtection>(); };
    const QString log = dir.filePath("gunluk.jsonl");
    const CliResult r = cli({"clock", "--settings", ini, "-q", "--log", log});
    const QString err = QString::fromUtf8(r.err);
    // Two passwords fail but the shared reason may appear only once; the prefix and line end make
    // sure that the whole warning line is counted.
    EXPECT_EQ(err.count(QStringLiteral("uyarı: ") + OtherUsersProtection::Why + "\n"), 1) << r.err.data();
    EXPECT_LT(err.indexOf(OtherUsersProtection::Why),
              err.indexOf("1 numaralı terminalin (READER_1) şifresi okunamadı"))
        << r.err.data();
    EXPECT_TRUE(err.contains("2 numaralı terminalin (READER_2) şifresi okunamadı; şifre 0 alındı"))
        << r.err.data();
    int connects = 0;
    for (const auto& e : events)
        connects += e.rfind("ConnectNetwork(", 0) == 0 && e.ends_with(",0)");
    EXPECT_EQ(connects, 2) << "each terminal is reached with password 0";
    // The history line keeps them, for a run whose standard error no one sees.
    QFile history(log);
    // The log is new and holds one run, so the whole file parses as a single JSON document; a
    // second line would make the parse fail.
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    const QJsonArray kept =
        QJsonDocument::fromJson(history.readAll()).object().value("settingsWarnings").toArray();
    ASSERT_EQ(kept.size(), 3) << "the reason, then each terminal's";
    EXPECT_EQ(kept[0].toString(), OtherUsersProtection::Why);
    EXPECT_TRUE(kept[2].toString().startsWith("2 numaralı terminalin (READER_2) şifresi okunamadı"));
}

TEST_F(CliRunTest, AnErrorThatStopsTheTransferExitsWithThree) {
    // The data file's place is a folder: the run stops before any terminal.
    writeTwoTerminals();
    // The name matches pathFile in the settings, so the data file cannot be opened for writing.
    ASSERT_TRUE(QDir(dir.path()).mkdir("data.txt"));
    const CliResult r = cli({"collect", "--settings", ini, "--json"});
    EXPECT_EQ(r.exitCode, ExitRunStopped);
    EXPECT_TRUE(r.err.startsWith("yoklama-cli: aktarım durdu: ")) << r.err.data();
    // The JSON report is still written when the transfer stops, and carries the same code.
    EXPECT_EQ(QJsonDocument::fromJson(r.out).object().value("exitCode").toInt(), ExitRunStopped);
    EXPECT_TRUE(events.empty());
}

TEST_F(CliRunTest, AStopSignalBeforeTheFirstTerminalExitsWithFourAndCountsTheRest) {
    writeTwoTerminals();
    // The request is made directly, without raising a signal, and is already pending when the run
    // starts. Neither terminal is begun, hence the 2 in the message.
    ConsoleHost::requestStop(SIGTERM);
    const CliResult r = cli({"collect", "--settings", ini, "--json"});
    EXPECT_EQ(r.exitCode, ExitSignal);
    // Compared as a whole, so nothing else may be printed to standard error.
    EXPECT_EQ(r.err.toStdString(), "yoklama-cli: SIGTERM sinyali ile durduruldu; 2 terminale başlanmadı.\n");
    const QJsonObject doc = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(doc.value("exitCode").toInt(), ExitSignal);
    EXPECT_EQ(doc.value("stoppedBy").toString(), "SIGTERM");
}

TEST_F(CliRunTest, ConversionWithoutASpreadsheetApplicationExitsWithOne) {
    writeIni("[READERS]\ncount=0\n[OUTPUT]\npath=%1/\npathFile=d.txt\nbackup=%1/\nbackupFile=b.txt\n"
             "[INPUT]\ncsvFile=%1/in.xlsx\n");
    // The file must exist, even if empty: without an input file the conversion has nothing to do
    // and exits with ExitOk, as the convertNoneListed case shows.
    QFile sheet(dir.filePath("in.xlsx"));
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    sheet.close();
    const CliResult r = cli({"convert", "--settings", ini});
    // A spreadsheet that was not converted shares its exit code with a failed terminal.
    EXPECT_EQ(r.exitCode, ExitTerminalFailed) << r.err.data();
    EXPECT_TRUE(r.out.contains("Tablo dosyası " + QDir::toNativeSeparators(sheet.fileName()).toUtf8() +
                               ": dönüştürülmedi (tablo programı yok)\n"))
        << r.out.data();
    EXPECT_TRUE(r.out.endsWith("Özet: 0 kayıt satırı yazıldı.\n"));
}

// The progress line is for an operator watching standard error: never where
// standard error is no terminal, never in --quiet's or --json's output, and with
// --verbose only when the record lines go elsewhere.
struct ProgressCase {
    const char* name;
    // Added after the common collect arguments.
    QStringList options;
    bool outTerminal;
    bool errTerminal;
    const char* shown; // the first terminal's line as the count came; empty: no line
};
void PrintTo(const ProgressCase& c, std::ostream* os) {
    *os << c.name;
}

class CliProgressTest : public CliRunTest, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(CliProgressTest, ShownOnlyToAnOperatorAtATerminal) {
    const ProgressCase& c = GetParam();
    writeTwoTerminals();
    // Each terminal gives the same two records, so two terminals write four lines of 35 bytes,
    // line end included: 140 bytes in the data file. This is checked in every case, because
    // showing progress must not change what is collected.
    controls.script.count = 2;
    controls.script.records = {{1, 4711, 1, 0, 2021, 11, 10, 8, 5, 7},
                               {1, 12, 1, 1, 2021, 11, 10, 17, 30, 0}};
    outIsTerminal = c.outTerminal;
    errIsTerminal = c.errTerminal;
    const CliResult r = cli(QStringList{"collect", "--settings", ini} + c.options);
    EXPECT_EQ(r.exitCode, ExitOk) << r.err.data();
    EXPECT_EQ(QFile(dir.filePath("data.txt")).size(), 4 * 35) << "every line written";
    const QByteArray shown(c.shown);
    // Both the carriage return and the line's text are looked for, so a progress line printed in
    // another form is noticed too.
    if (shown.isEmpty()) {
        EXPECT_FALSE(r.err.contains('\r')) << r.err.data();
        EXPECT_FALSE(r.err.contains("terminal 127.0.0.1:4370: ")) << r.err.data();
    } else {
        // The line is redrawn in place, each time from a carriage return. The first one shows 0
        // records, before any has been read, and the last output returns the cursor to the line's
        // start so that later text does not follow leftovers.
        EXPECT_TRUE(r.err.startsWith("\r" + shown)) << r.err.data();
        EXPECT_TRUE(r.err.contains("\r  2. terminal 127.0.0.2:4370: ")) << r.err.data();
        EXPECT_TRUE(r.err.endsWith('\r')) << "cleared at the end: " << r.err.data();
    }
    // Standard output must still parse as one JSON document, with no progress text mixed in.
    if (c.options.contains("--json")) {
        EXPECT_EQ(QJsonDocument::fromJson(r.out).object().value("exitCode").toInt(-1), ExitOk)
            << r.out.data();
    }
}

// With a count of 2 the line reads "0 / en çok 2 kayıt" (at most 2) by default and "0 / 2 kayıt"
// with --all. Sending standard output to a file does not hide the line; sending standard error
// there does. The two verbose cases differ only in whether standard output is a terminal.
INSTANTIATE_TEST_SUITE_P(
    Table, CliProgressTest,
    ::testing::Values(
        ProgressCase{"atATerminal", {}, true, true, "  1. terminal 127.0.0.1:4370: 0 / en çok 2 kayıt"},
        ProgressCase{"allRecords", {"--all"}, true, true, "  1. terminal 127.0.0.1:4370: 0 / 2 kayıt"},
        ProgressCase{
            "statusLinesToAFile", {}, false, true, "  1. terminal 127.0.0.1:4370: 0 / en çok 2 kayıt"},
        ProgressCase{"errorsToAFile", {}, true, false, ""},
        ProgressCase{"quiet", {"--quiet"}, true, true, ""}, ProgressCase{"json", {"--json"}, true, true, ""},
        ProgressCase{"verboseWithRecordLinesToAFile",
                     {"--verbose"},
                     false,
                     true,
                     "  1. terminal 127.0.0.1:4370: 0 / en çok 2 kayıt"},
        ProgressCase{"verboseWithRecordLinesOnTheTerminal", {"--verbose"}, true, true, ""}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace yoklama::cli
