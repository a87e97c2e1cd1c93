// The Windows build against the Linux one: the same terminals, settings and
// command give the same data and backup files, byte for byte, and leave the
// terminals in the same state. The Windows program runs under Wine with the
// Windows stand-ins (the controls as an in-process COM server created by class
// identifier, FKAttend.dll loaded by full path), termsim natively here.
//
// Run by ctest (ctest --preset windows -R windows_same_files_test), whose
// fixtures build both sides, start the Wine session and register the COM
// servers, and which sets
//   YOKLAMA_WINDOWS_BIN     the folder of yoklama-cli.exe and FKAttend.dll
//   YOKLAMA_WINDOWS_RUNNER  the program that runs a Windows executable here
//                           (/usr/lib/wine/wine64, or tools/wine32/wine32 for i686)
#include "support/Termsim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace yoklama::test {
namespace {

struct Reader {
    const char* model;
    QJsonObject terminal;
    // The terminal's password as each program's settings hold it: a value
    // protected on Windows only opens there.
    QByteArray linuxPassword = "0";
    QByteArray windowsPassword = "0";
};

// Both programs with their companions, each in a folder of its own with the
// same settings file, as a user installs them.
class SameFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        windowsBin = qEnvironmentVariable("YOKLAMA_WINDOWS_BIN");
        runner = qEnvironmentVariable("YOKLAMA_WINDOWS_RUNNER");
        if (windowsBin.isEmpty() || runner.isEmpty())
            GTEST_FAIL() << "set YOKLAMA_WINDOWS_BIN and YOKLAMA_WINDOWS_RUNNER (its ctest test does)";
        ASSERT_TRUE(QFile::exists(windowsBin + "/yoklama-cli.exe")) << windowsBin.toStdString();
    }

    struct Outcome {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
        QByteArray data;
        QByteArray backup;
        std::vector<QJsonObject> states;
        std::vector<int> runCodes;
        QByteArray enrolled; // the template an enrolment read wrote (sablon.txt)
    };

    // Copies the named files from one folder into another.
    static void install(const QString& from, const QString& to, const QStringList& names) {
        for (const QString& name : names) {
            QFile::remove(to + "/" + name);
            ASSERT_TRUE(QFile::copy(from + "/" + name, to + "/" + name)) << name.toStdString();
        }
    }

    static QByteArray settingsText(const Termsim* sim, const std::vector<Reader>& readers, bool forWindows) {
        // Relative folders: each program runs in its own folder and takes them
        // from its working folder.
        QByteArray text =
            QByteArrayLiteral("[READERS]\r\ncount=") + QByteArray::number(qsizetype(readers.size())) +
            "\r\n[OUTPUT]\r\npath=./\r\npathFile=data.txt\r\nbackup=./\r\n"
            "backupFile=backup.txt\r\nscSil=0\r\n[INPUT]\r\ncsvFile=kayitlar.csv\r\ntxtFile=kayitlar.txt\r\n"
            "csvFilePath=./\r\n";
        for (std::size_t i = 0; i < readers.size(); ++i) {
            const QByteArray n = QByteArray::number(qsizetype(i + 1));
            text += "[READER_" + n + "]\r\nsiraNo=" + n + "\r\nIP=" + sim->at(i).host.toLatin1() +
                    "\r\nPort=" + QByteArray::number(sim->at(i).port) + "\r\ncihazId=1\r\nsifre=" +
                    (forWindows ? readers[i].windowsPassword : readers[i].linuxPassword) +
                    "\r\nmodel=" + QByteArray(readers[i].model) + "\r\n";
        }
        return text;
    }

    static QByteArray read(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Runs of a program over fresh terminals of the scenario, one after
    // another in the same folder against the same terminals; the outcome is
    // the last run's, with the files as every run left them and the exit
    // code of each run in runCodes (-2 for one that was killed). With
    // killAtBytes the first run is killed (SIGKILL, as a power cut ends it)
    // once its data file holds that many bytes.
    Outcome runOnce(const QString& folder, const QString& program, const QStringList& args,
                    const std::vector<Reader>& readers, bool forWindows, int runs = 1,
                    qint64 killAtBytes = -1) {
        Outcome o;
        QJsonArray terminals;
        for (const Reader& r : readers)
            terminals.append(r.terminal);
        // A conversion reaches no terminal.
        std::optional<Termsim> sim;
        if (!readers.empty())
            sim.emplace(terminals);
        if (sim && !sim->started()) {
            ADD_FAILURE() << "termsim did not start";
            return o;
        }
        QFile ini(folder + "/yoklama.ini");
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            ADD_FAILURE() << "cannot write " << ini.fileName().toStdString();
            return o;
        }
        ini.write(settingsText(sim ? &*sim : nullptr, readers, forWindows));
        ini.close();

        for (int run = 0; run < runs; ++run) {
            QProcess p;
            p.setWorkingDirectory(folder);
            p.start(program, args);
            if (run == 0 && killAtBytes >= 0) {
                while (QFileInfo(folder + "/data.txt").size() < killAtBytes && !p.waitForFinished(5))
                    ;
                p.kill();
            }
            // Wine may create its prefix on a first start; a 32-bit program under
            // an emulator takes a minute or more.
            if (!p.waitForFinished(15 * 60 * 1000)) {
                ADD_FAILURE() << program.toStdString() << " did not finish";
                p.kill();
                p.waitForFinished();
                return o;
            }
            o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
            o.runCodes.push_back(o.exitCode);
            o.out = p.readAllStandardOutput();
            o.err = p.readAllStandardError();
        }
        o.data = read(folder + "/data.txt");
        o.backup = read(folder + "/backup.txt");
        o.enrolled = read(folder + "/sablon.txt");
        for (std::size_t i = 0; i < readers.size(); ++i)
            o.states.push_back(sim->state(i));
        return o;
    }

    // The scenario run by the Linux program and by the Windows one.
    std::pair<Outcome, Outcome> runBoth(const std::vector<Reader>& readers, const QStringList& args,
                                        int runs = 1, qint64 killAtBytes = -1,
                                        const QByteArray& templateToWrite = {}) {
        QTemporaryDir linuxDir;
        QTemporaryDir windowsDir;
        install(binDir(), linuxDir.path(),
                {"yoklama-cli", "controls.reg", "libyoklama_standin_controls.so", "FKAttend.dll",
                 "libyoklama_standin_spreadsheet.so", "yoklama-sheet-server"});
        install(windowsBin, windowsDir.path(), {"yoklama-cli.exe", "FKAttend.dll"});
        // The conversion's inputs, which the settings name.
        for (const QString& dir : {linuxDir.path(), windowsDir.path()}) {
            install(YOKLAMA_TEST_DATA "/convert", dir, {"records.csv"});
            QFile::rename(dir + "/records.csv", dir + "/kayitlar.csv");
            install(YOKLAMA_DEMO_DATA, dir, {"kayitlar.txt"});
        }
        // A template for an enrolment write, beside each program.
        if (!templateToWrite.isEmpty()) {
            for (const QString& dir : {linuxDir.path(), windowsDir.path()}) {
                QFile f(dir + "/sablon-yaz.txt");
                EXPECT_TRUE(f.open(QIODevice::WriteOnly) &&
                            f.write(templateToWrite) == templateToWrite.size());
            }
        }
        // The settings beside each program, named: without --settings the
        // Windows program reads the user's %APPDATA%\Yoklama\yoklama.ini, which
        // the first run fills from the file beside it and every later run of
        // the prefix would use.
        const QStringList named = args + QStringList{"--settings", "yoklama.ini"};
        Outcome onLinux = runOnce(linuxDir.path(), linuxDir.filePath("yoklama-cli"), named, readers, false,
                                  runs, killAtBytes);
        QStringList windowsArgs{QDir(windowsDir.path()).filePath("yoklama-cli.exe")};
        windowsArgs += named;
        Outcome onWindows = runOnce(windowsDir.path(), runner, windowsArgs, readers, true, runs, killAtBytes);
        return {onLinux, onWindows};
    }

    // What a run leaves on a terminal, without what moves by itself (its
    // clock) or counts the connections a program needed.
    static QJsonObject lasting(QJsonObject state) {
        state.remove("clock");
        // A clock set lands on a second boundary of the moment it was made.
        if (std::abs(state.value("clockOffset").toInt()) <= 2)
            state["clockOffset"] = 0;
        state.remove("connectionsServed");
        return state;
    }

    static std::string text(const QJsonObject& o) {
        return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
    }

    // The first line where two files part, for a readable failure.
    static std::string firstDifference(const QByteArray& a, const QByteArray& b) {
        const QList<QByteArray> la = a.split('\n');
        const QList<QByteArray> lb = b.split('\n');
        for (qsizetype i = 0; i < std::max(la.size(), lb.size()); ++i) {
            const QByteArray x = i < la.size() ? la[i] : "<end>";
            const QByteArray y = i < lb.size() ? lb[i] : "<end>";
            if (x != y)
                return "line " + std::to_string(i + 1) + ": Linux \"" + x.toStdString() + "\", Windows \"" +
                       y.toStdString() + "\"";
        }
        return "none";
    }

    // The summary line the program prints last: counts of terminals and lines
    // (a Windows console line ends in CR LF).
    static std::string summary(const QByteArray& out) {
        const qsizetype at = out.lastIndexOf("\xc3\x96zet: ");
        return at < 0 ? std::string("<no summary>")
                      : out.mid(at, out.indexOf('\n', at) - at).trimmed().toStdString();
    }

    static void expectSame(const Outcome& onLinux, const Outcome& onWindows) {
        EXPECT_EQ(onWindows.exitCode, onLinux.exitCode)
            << "Windows:\n"
            << onWindows.out.toStdString() << onWindows.err.toStdString() << "Linux:\n"
            << onLinux.out.toStdString() << onLinux.err.toStdString();
        EXPECT_EQ(summary(onWindows.out), summary(onLinux.out));
        EXPECT_TRUE(onWindows.data == onLinux.data)
            << "data file, " << firstDifference(onLinux.data, onWindows.data);
        EXPECT_TRUE(onWindows.backup == onLinux.backup)
            << "backup file, " << firstDifference(onLinux.backup, onWindows.backup);
        ASSERT_EQ(onWindows.states.size(), onLinux.states.size());
        for (std::size_t i = 0; i < onLinux.states.size(); ++i)
            EXPECT_EQ(text(lasting(onWindows.states[i])), text(lasting(onLinux.states[i])))
                << "terminal " << i + 1;
    }

    // What a program shows on a console (a terminal here, the console of Wine
    // for the Windows one), as text: a console draws with cursor moves and
    // wraps long lines, so control sequences and blanks are left out.
    static QString onConsole(const QString& program, const QStringList& args) {
        QStringList words{program};
        words += args;
        for (QString& w : words)
            w = "'" + w + "'";
        QProcess p;
        p.start("script", {"-q", "-e", "-c", words.join(' '), "/dev/null"});
        p.closeWriteChannel();
        if (!p.waitForFinished(5 * 60 * 1000)) {
            p.kill();
            p.waitForFinished();
            return "<did not finish>";
        }
        QString shown = QString::fromUtf8(p.readAllStandardOutput());
        shown.remove(QRegularExpression("\x1b\\[[0-9;?]*[A-Za-z]|\x1b\\][^\x07]*\x07|\\s"));
        return shown;
    }

    QString windowsBin;
    QString runner;
};

// Every model that collects, through its own SDK's path: four controls by
// class identifier and the library by its exports; the face terminal has no
// collection and is skipped on both. One terminal after another, and five at
// once, each on a thread (a single-threaded apartment on Windows) of its own:
// then the lines of the terminals interleave as the threads ran, so the files
// hold the same lines, in both files the same order.
QList<QByteArray> sortedLines(const QByteArray& file) {
    QList<QByteArray> lines = file.split('\n');
    std::sort(lines.begin(), lines.end());
    return lines;
}

class FiveModelsTest : public SameFilesTest {
protected:
    void collectedWithDelete(int jobs) {
        const std::vector<Reader> readers{
            {"M1 (SBXPC)", terminal("SBXPC", 1, 250, 1)},
            {"M2 (SB100DSP)", terminal("SB100DSPC", 1, 120, 2)},
            {"Quorvex", terminal("FP_CLOCK", 1, 180, 3)},
            {"Finger Keeper 01", terminal("FKAttend", 1, 90, 4)},
            {"Nideka X 659 U", terminal("FK524PXN", 1, 60, 5)},
            {"FaceID HanVon", QJsonObject{{"family", "FaceID"}, {"device", 1}}},
        };
        const auto [onLinux, onWindows] =
            runBoth(readers, {"collect", "--all", "--delete", "--jobs", QString::number(jobs)});
        ASSERT_EQ(onLinux.exitCode, 0) << onLinux.out.toStdString() << onLinux.err.toStdString();
        EXPECT_EQ(onLinux.data.count("\r\n"), 250 + 120 + 180 + 90 + 60);
        if (jobs == 1) {
            expectSame(onLinux, onWindows);
        } else {
            EXPECT_TRUE(onWindows.data == onWindows.backup) << "Windows: the two files differ";
            EXPECT_TRUE(onLinux.data == onLinux.backup) << "Linux: the two files differ";
            EXPECT_TRUE(sortedLines(onWindows.data) == sortedLines(onLinux.data))
                << "other lines, "
                << firstDifference(sortedLines(onLinux.data).join('\n'),
                                   sortedLines(onWindows.data).join('\n'));
            Outcome inOrder = onWindows;
            inOrder.data = onLinux.data;
            inOrder.backup = onLinux.backup;
            expectSame(onLinux, inOrder);
        }
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(onWindows.states[i]["recordCount"].toInt(), 0) << "terminal " << i + 1 << " cleared";
            EXPECT_TRUE(onWindows.states[i]["enabled"].toBool()) << "terminal " << i + 1;
        }
    }
};

TEST_F(FiveModelsTest, CollectedWithDeleteGiveTheSameFiles) {
    collectedWithDelete(1);
}

TEST_F(FiveModelsTest, CollectedFiveAtOnceGiveTheSameLines) {
    collectedWithDelete(5);
}

// A connection cut in the middle of the read: nothing of that terminal is
// written or cleared and it is switched back on, the next one is collected.
TEST_F(SameFilesTest, DroppedConnectionClearsNothingOnBoth) {
    QJsonObject dropping = terminal("SBXPC", 1, 20, 7);
    dropping["faults"] = QJsonObject{{"dropAfter", 5}};
    const std::vector<Reader> readers{
        {"M1 (SBXPC)", dropping},
        {"Finger Keeper 01", terminal("FKAttend", 1, 12, 8)},
    };
    const auto [onLinux, onWindows] = runBoth(readers, {"collect", "--all", "--delete"});
    EXPECT_EQ(onLinux.exitCode, 1) << onLinux.out.toStdString();
    expectSame(onLinux, onWindows);
    ASSERT_EQ(onWindows.states.size(), 2u);
    EXPECT_EQ(onWindows.states[0]["recordCount"].toInt(), 20) << "nothing cleared";
    EXPECT_EQ(onWindows.states[0]["readMark"].toInt(), 0);
    EXPECT_TRUE(onWindows.states[0]["enabled"].toBool());
    EXPECT_EQ(onWindows.states[1]["recordCount"].toInt(), 0);
    EXPECT_EQ(onWindows.data.count("\r\n"), 12);
}

// A collection killed in the middle of a read, then run again: the second
// run writes only what the first did not, through the journal of unfinished
// reads beside the files, on both systems alike: every record once, in both
// files, the terminal cleared only after the complete read.
TEST_F(SameFilesTest, AKilledReadRunAgainWritesEveryRecordOnceOnBoth) {
    const int records = 60000;
    const std::vector<Reader> readers{{"M1 (SBXPC)", terminal("SBXPC", 1, records, 9)}};
    // A line is about 35 bytes: the kill comes a third of the way in.
    const auto [onLinux, onWindows] = runBoth(readers, {"collect", "--all", "--delete"}, 2, 700'000);
    for (const Outcome* o : {&onLinux, &onWindows}) {
        SCOPED_TRACE(o == &onLinux ? "Linux" : "Windows");
        ASSERT_EQ(o->runCodes.size(), 2u);
        EXPECT_EQ(o->runCodes[0], -2) << "the first run was killed";
        EXPECT_TRUE(o->out.contains("Ok.")) << o->out.toStdString() << o->err.toStdString();
        EXPECT_TRUE(o->err.contains("zaten dosyalardaydı")) << o->err.toStdString();
        EXPECT_EQ(o->data.count("\r\n"), records) << "each record once";
        EXPECT_TRUE(o->data == o->backup);
        ASSERT_EQ(o->states.size(), 1u);
        EXPECT_EQ(o->states[0]["recordCount"].toInt(), 0) << "cleared after the complete read";
        EXPECT_TRUE(o->states[0]["enabled"].toBool());
    }
    EXPECT_EQ(onWindows.runCodes, onLinux.runCodes);
    EXPECT_TRUE(onWindows.data == onLinux.data)
        << "data file, " << firstDifference(onLinux.data, onWindows.data);
}

// The commands beside the collection, through the same controls: each
// terminal gets the same clock sets and door commands, and --json tells the
// same outcome of each.
TEST_F(SameFilesTest, ClockAndDoorGiveTheSameOutcomesAndTerminalStates) {
    const std::vector<Reader> readers{
        {"M1 (SBXPC)", terminal("SBXPC", 1, 1, 1)},
        {"M2 (SB100DSP)", terminal("SB100DSPC", 1, 1, 2)},
        {"Quorvex", terminal("FP_CLOCK", 1, 1, 3)},
        {"Finger Keeper 01", terminal("FKAttend", 1, 1, 4)},
        {"Nideka X 659 U", terminal("FK524PXN", 1, 1, 5)},
    };
    // What --json says of each terminal, without what names the run's own
    // addresses and files.
    const auto outcomes = [](const QByteArray& json) {
        QJsonArray list;
        for (const auto& t : QJsonDocument::fromJson(json).object().value("terminals").toArray())
            list.append(QJsonObject{{"siraNo", t.toObject().value("siraNo")},
                                    {"status", t.toObject().value("status")},
                                    {"outcome", t.toObject().value("outcome")}});
        return QJsonDocument(list).toJson(QJsonDocument::Compact).toStdString();
    };
    for (const char* command : {"clock", "door"}) {
        SCOPED_TRACE(command);
        const auto [onLinux, onWindows] = runBoth(readers, {command, "--json"});
        expectSame(onLinux, onWindows);
        EXPECT_EQ(outcomes(onWindows.out), outcomes(onLinux.out));
        EXPECT_NE(outcomes(onLinux.out), "[]") << onLinux.out.toStdString();
    }
}

// The administrators' deletion and the enrolment read and write through the
// type-library stand-ins: the same exit codes, templates and terminal states
// on both (the terminals' templates and administrators are in their states).
TEST_F(SameFilesTest, AdminsAndEnrolmentGiveTheSameTemplatesAndTerminalStates) {
    QJsonObject quorvex = terminal("FP_CLOCK", 1, 1, 3);
    quorvex["admins"] = QJsonArray{1, 2, 3};
    quorvex["templates"] = QJsonArray{QJsonObject{{"person", 1}, {"finger", 0}, {"size", 354}, {"seed", 4}}};
    QJsonObject m1 = terminal("SBXPC", 1, 1, 5);
    m1["templates"] = QJsonArray{QJsonObject{{"person", 5}, {"finger", 1}, {"size", 6917}, {"seed", 6}}};
    const std::vector<Reader> quorvexOnly{{"Quorvex", quorvex}};
    const std::vector<Reader> m1Only{{"M1 (SBXPC)", m1}};
    QByteArray toWrite;
    for (int i = 0; i < 354; ++i)
        toWrite += QByteArray::number(1000 + i) + "\r\n";
    struct Case {
        const char* what;
        const std::vector<Reader>* readers;
        QStringList args;
    } cases[] = {
        {"admins", &quorvexOnly, {"admins", "--terminal", "1"}},
        {"enrol read Quorvex", &quorvexOnly, {"enrol", "read", "--terminal", "1", "--file", "sablon.txt"}},
        {"enrol read M1",
         &m1Only,
         {"enrol", "read", "--terminal", "1", "--person", "5", "--finger", "1", "--file", "sablon.txt"}},
        {"enrol write Quorvex",
         &quorvexOnly,
         {"enrol", "write", "--terminal", "1", "--file", "sablon-yaz.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [onLinux, onWindows] = runBoth(*c.readers, c.args, 1, -1, toWrite);
        EXPECT_EQ(onLinux.exitCode, 0) << onLinux.out.toStdString() << onLinux.err.toStdString();
        expectSame(onLinux, onWindows);
        if (c.args.size() > 1 && c.args[1] == "read") {
            EXPECT_EQ(onLinux.enrolled.count('\n'), c.readers == &m1Only ? 6917 : 354);
        }
        EXPECT_TRUE(onWindows.enrolled == onLinux.enrolled)
            << "template, " << firstDifference(onLinux.enrolled, onWindows.enrolled);
    }
}

// The conversion through the spreadsheet's automation server, reached by
// ProgID and member names, and the text file: the same lines on both.
TEST_F(SameFilesTest, ConversionGivesTheSameLines) {
    const auto [onLinux, onWindows] = runBoth({}, {"convert"});
    EXPECT_NE(onLinux.data, "<missing>") << onLinux.out.toStdString() << onLinux.err.toStdString();
    EXPECT_GT(onLinux.data.count("\r\n"), 2);
    expectSame(onLinux, onWindows);
}

// A password protected for the Windows user (DPAPI, made in the same Wine
// prefix by the session's fixture) opens the terminal as the plain one does
// on Linux; a protected value of another password does not.
TEST_F(SameFilesTest, PasswordProtectedForTheWindowsUserOpensTheTerminal) {
    const QByteArray right = qgetenv("YOKLAMA_WINDOWS_PROTECTED_4321");
    const QByteArray wrong = qgetenv("YOKLAMA_WINDOWS_PROTECTED_1234");
    ASSERT_TRUE(right.startsWith("D1:") && wrong.startsWith("D1:"))
        << "the session's fixture protects 4321 and 1234 in the prefix";
    QJsonObject guarded = terminal("SBXPC", 1, 15, 9);
    guarded["password"] = 4321;
    QJsonObject other = terminal("FP_CLOCK", 1, 10, 10);
    other["password"] = 4321;
    const auto [onLinux, onWindows] =
        runBoth({{"M1 (SBXPC)", guarded, "4321", right}, {"Quorvex", other, "1234", wrong}},
                {"collect", "--all", "--delete"});
    expectSame(onLinux, onWindows);
    EXPECT_EQ(onWindows.data.count("\r\n"), 15) << onWindows.out.toStdString() << onWindows.err.toStdString();
    EXPECT_EQ(onWindows.states.at(1)["recordCount"].toInt(), 10) << "the wrong password cleared nothing";
}

// A password the program's user cannot open (on Windows another Windows
// user's or computer's value, refused as one whose end was changed; on Linux
// another key's): both go on with password 0, which the terminal refuses, and
// write the same files; Windows says in its own terms why and which account
// to run as, Linux keeps its own text.
TEST_F(SameFilesTest, APasswordThatDoesNotOpenIsExplainedInWindowsTerms) {
    QByteArray foreign = qgetenv("YOKLAMA_WINDOWS_PROTECTED_4321");
    ASSERT_TRUE(foreign.startsWith("D1:")) << "the session's fixture protects 4321 in the prefix";
    char& c = foreign[foreign.size() - 6];
    c = c == 'A' ? 'B' : 'A';
    QJsonObject guarded = terminal("SBXPC", 1, 5, 5);
    guarded["password"] = 4321;
    const auto [onLinux, onWindows] =
        runBoth({{"M1 (SBXPC)", guarded, "P1:" + QByteArray(56, 'A'), foreign}}, {"collect", "--all"});
    expectSame(onLinux, onWindows);
    EXPECT_EQ(onWindows.exitCode, 1) << onWindows.err.toStdString();
    const QString linuxErr = QString::fromUtf8(onLinux.err);
    const QString windowsErr = QString::fromUtf8(onWindows.err);
    for (const QString& err : {linuxErr, windowsErr})
        EXPECT_TRUE(err.contains("uyarı: 1 numaralı terminalin (READER_1) şifresi okunamadı; şifre 0 alındı"))
            << err.toStdString();
    EXPECT_TRUE(windowsErr.contains("uyarı: Terminal şifresi başka bir Windows kullanıcısı ya da başka bir "
                                    "bilgisayar için korunmuş"))
        << windowsErr.toStdString();
    EXPECT_TRUE(windowsErr.contains("Windows kullanıcısıyla çalışıyor (")) << windowsErr.toStdString();
    EXPECT_LT(windowsErr.indexOf("Terminal şifresi"), windowsErr.indexOf("1 numaralı terminalin"));
    EXPECT_FALSE(linuxErr.contains("Windows")) << linuxErr.toStdString();
}

// Turkish messages reach a console whole on both: a Windows console shows
// its OEM code page unless told otherwise, and the program writes UTF-8.
TEST_F(SameFilesTest, TurkishMessagesReachAConsoleWhole) {
    QTemporaryDir linuxDir;
    QTemporaryDir windowsDir;
    install(binDir(), linuxDir.path(), {"yoklama-cli"});
    install(windowsBin, windowsDir.path(), {"yoklama-cli.exe"});
    // An unknown command named in Turkish: its name comes back in the message.
    const QStringList args{"sayım"};
    const QString onLinux = onConsole(linuxDir.filePath("yoklama-cli"), args);
    const QString onWindows = onConsole(runner, QStringList{windowsDir.filePath("yoklama-cli.exe")} + args);
    ASSERT_TRUE(onLinux.contains("bilinmeyenkomut:sayım")) << onLinux.toStdString();
    ASSERT_TRUE(onLinux.contains("(yardımiçin:yoklama-cli--help)")) << onLinux.toStdString();
    EXPECT_TRUE(onWindows.contains(onLinux))
        << "Linux: " << onLinux.toStdString() << "\nWindows: " << onWindows.toStdString();
}

// check-controls names the bitness of a control's file wherever it lies: a
// site's SDK may be installed in a folder with Turkish letters and blanks.
// The stand-in controls are registered from such a folder for the test and
// from the build's own folder again afterwards.
TEST_F(SameFilesTest, CheckControlsReadsTheBitnessOfAControlInAFolderWithTurkishLetters) {
    QTemporaryDir root;
    const QString folder = root.filePath("Denetimler Çağ Şüİı");
    ASSERT_TRUE(QDir().mkpath(folder));
    install(windowsBin, folder, {"yoklama_standin_controls.dll"});
    const bool thirtyTwo = runner.endsWith("wine32");
    const auto windowsPath = [](const QString& linuxPath) {
        return "Z:" + QString(linuxPath).replace('/', '\\');
    };
    const auto run = [&](const QStringList& args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(runner, args);
        p.closeWriteChannel();
        if (!p.waitForFinished(5 * 60 * 1000)) {
            p.kill();
            p.waitForFinished();
        }
        return std::make_pair(p.exitCode(), p.readAllStandardOutput());
    };
    const QString regsvr32 = thirtyTwo ? "C:\\windows\\syswow64\\regsvr32.exe" : "regsvr32";
    const auto registerFrom = [&](const QString& dir) {
        return run({regsvr32, "/s", windowsPath(dir + "/yoklama_standin_controls.dll")}).first;
    };
    ASSERT_EQ(registerFrom(folder), 0);
    const auto [code, out] =
        run({windowsBin + "/yoklama-cli.exe", "check-controls", "--model", "Quorvex", "--json"});
    EXPECT_EQ(registerFrom(windowsBin), 0) << "the build's controls registered again";
    EXPECT_EQ(code, 0) << out.toStdString();
    const QJsonObject control =
        QJsonDocument::fromJson(out).object().value("components").toArray().at(0).toObject();
    EXPECT_TRUE(control.value("file").toString().contains("Denetimler Çağ Şüİı")) << out.toStdString();
    EXPECT_EQ(control.value("bitness").toString(), thirtyTwo ? "32 bit (x86)" : "64 bit (x64)")
        << out.toStdString();
}

// A path check-controls shows is written as Windows writes paths, with
// backslashes only: the library beside the program as well as a control.
TEST_F(SameFilesTest, CheckControlsWritesTheLibrarysPathWithBackslashes) {
    QProcess p;
    p.start(runner,
            {windowsBin + "/yoklama-cli.exe", "check-controls", "--model", "Finger Keeper 01", "--json"});
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(5 * 60 * 1000));
    const QByteArray out = p.readAllStandardOutput();
    const QString file = QJsonDocument::fromJson(out)
                             .object()
                             .value("components")
                             .toArray()
                             .at(0)
                             .toObject()
                             .value("file")
                             .toString();
    EXPECT_TRUE(file.endsWith("\\FKAttend.dll")) << out.toStdString();
    EXPECT_FALSE(file.contains('/')) << file.toStdString();
}

} // namespace
} // namespace yoklama::test
