// yoklama-cli's commands of one terminal (admins, enrol read and write) and the
// run history of --log, in this process over recording controls.
#include "cli/ConsoleHost.h"
#include "cli/ExitCodes.h"
#include "cli/RunLog.h"
#include "cli/YoklamaCli.h"
#include "platform/DataProtection.h"
#include "qtpath/QtPath.h"
#include "support/CapturedFile.h"
#include "support/RecordingControl.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace yoklama::cli {
namespace {

struct CliResult {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

// Five terminals: 1 Quorvex, 2 M1, 3 M2, 4 a section without an address (at the
// default one), 7 twice.
const char* const Site = "[READERS]\ncount=6\n[OUTPUT]\npath=%1/\npathFile=data.txt\nbackup=%1/\n"
                         "backupFile=backup.txt\n"
                         "[READER_1]\nsiraNo=1\nIP=127.0.0.1\nPort=4370\ncihazId=1\nmodel=Quorvex\n"
                         "[READER_2]\nsiraNo=2\nIP=127.0.0.2\nPort=4370\ncihazId=2\nmodel=M1 (SBXPC)\n"
                         "[READER_3]\nsiraNo=3\nIP=127.0.0.3\nPort=4370\ncihazId=3\nmodel=M2 (SB100DSP)\n"
                         "[READER_4]\nsiraNo=4\nmodel=Quorvex\n"
                         "[READER_5]\nsiraNo=7\nIP=127.0.0.5\nmodel=Quorvex\n"
                         "[READER_6]\nsiraNo=7\nIP=127.0.0.6\nmodel=Quorvex\n";

class CliOneTerminalTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString ini = dir.filePath("yoklama.ini");
    std::vector<std::string> events;
    test::RecordingFactory controls{events};

    void SetUp() override {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QString::fromUtf8(Site).arg(dir.path()).toUtf8());
    }
    void TearDown() override { ConsoleHost::requestStop(0); }

    CliResult cli(const QStringList& args, const QByteArray& input = {}) {
        test::CapturedFile in, out, err;
        std::fwrite(input.constData(), 1, static_cast<std::size_t>(input.size()), in.file());
        std::rewind(in.file());
        CliEnvironment env;
        env.exeDir = dir.filePath("bin");
        env.in = in.file();
        env.out = out.file();
        env.err = err.file();
        const auto key = toPath(dir.filePath("key"));
        env.protection = [key] { return platform::makeDataProtection(key); };
        env.controls = [this] { return std::make_unique<test::ForwardingFactory>(controls); };
        const int code = runCli(QStringList{"yoklama-cli"} + args + QStringList{"--settings", ini}, env);
        return {code, out.text(), err.text()};
    }
    QByteArray file(const QString& name) const {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void writeFile(const QString& name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    bool called(const std::string& prefix) const {
        return std::any_of(events.begin(), events.end(),
                           [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    }
};

struct RefusedCase {
    const char* name;
    QStringList args;
    const char* message; // the first line on standard error, after "yoklama-cli: "
};
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class TerminalRefusedTest : public CliOneTerminalTest, public ::testing::WithParamInterface<RefusedCase> {};

// Each is refused with exit code 2 before any control is created, and the
// history keeps the refusal.
TEST_P(TerminalRefusedTest, ExitsWithTwoReachingNoTerminal) {
    const CliResult r = cli(GetParam().args + QStringList{"--log", dir.filePath("h.log")});
    EXPECT_EQ(r.exitCode, ExitUsage) << r.err.data();
    EXPECT_EQ(r.err.left(r.err.indexOf('\n')).toStdString(),
              std::string("yoklama-cli: ") + GetParam().message);
    EXPECT_EQ(controls.created, 0);
    EXPECT_EQ(r.out, "");
    const QList<QByteArray> lines = file("h.log").split('\n');
    ASSERT_EQ(lines.size(), 2) << file("h.log").data();
    EXPECT_EQ(QJsonDocument::fromJson(lines[0]).object().value("exitCode").toInt(), ExitUsage);
}

INSTANTIATE_TEST_SUITE_P(
    Choice, TerminalRefusedTest,
    ::testing::Values(
        RefusedCase{"noSuchNumber",
                    {"admins", "--terminal", "9"},
                    "ayar dosyasında sıra numarası 9 olan terminal yok (listedekiler: 1, 2, 3, 7, 7)"},
        RefusedCase{"noAddress",
                    {"enrol", "read", "--terminal", "4"},
                    "sıra numarası 4 olan terminalin ayar dosyasında adresi (IP) yok; ona bağlanılmaz"},
        RefusedCase{"twice",
                    {"admins", "--terminal", "7"},
                    "sıra numarası 7 birden çok terminalde var (READER_5, READER_6); ayar dosyasında sıra "
                    "numaralarını düzeltin"},
        RefusedCase{"adminsOfM1",
                    {"admins", "--terminal", "2"},
                    "2. terminal (127.0.0.2:4370, \"M1 (SBXPC)\"): bu modelde yönetici silme yok; yalnız "
                    "\"Quorvex\" terminallerinde var"},
        RefusedCase{
            "enrolOfM2",
            {"enrol", "write", "--terminal", "3"},
            "3. terminal (127.0.0.3:4370, \"M2 (SB100DSP)\"): bu modelde parmak izi şablonu yazma yok; "
            "yalnız \"M1 (SBXPC)\" ve \"Quorvex\" terminallerinde var"},
        RefusedCase{"m1ReadWithoutFields",
                    {"enrol", "read", "--terminal", "2", "--person", "5"},
                    "2. terminal (127.0.0.2:4370, \"M1 (SBXPC)\"): bu modelden okumak için --person NO ve "
                    "--finger NO gerekli (pencerenin Personel no ve Parmak no alanları)"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(CliOneTerminalTest, AdminsDeletesOnTheChosenTerminalOnly) {
    const CliResult r = cli({"admins", "--terminal", "1", "--json"});
    EXPECT_EQ(r.exitCode, ExitOk) << r.err.data();
    EXPECT_TRUE(called("ConnectNetwork(&127.0.0.1,4370,0)")) << testing::PrintToString(events);
    EXPECT_TRUE(called("ClearAdministrators(1)"));
    EXPECT_EQ(controls.created, 1) << "no other terminal reached";
    const QJsonObject doc = QJsonDocument::fromJson(r.out).object();
    ASSERT_EQ(doc["terminals"].toArray().size(), 1);
    EXPECT_EQ(doc["terminals"][0]["status"].toString(), "Ok.");
    EXPECT_EQ(doc["exitCode"].toInt(), ExitOk);

    controls.script.results["ClearAdministrators"] = false;
    const CliResult failed = cli({"admins", "--terminal", "1"});
    EXPECT_EQ(failed.exitCode, ExitTerminalFailed);
    EXPECT_TRUE(failed.out.contains("Quorvex  Fail.")) << failed.out.data();
    EXPECT_TRUE(failed.err.contains("yönetici silme başarısız")) << failed.err.data();
}

TEST_F(CliOneTerminalTest, ReadWritesTheTemplateWholeOrLeavesTheFileAsItWas) {
    controls.script.enrol.assign(354, 0);
    for (int i = 0; i < 354; ++i)
        controls.script.enrol[static_cast<std::size_t>(i)] = i * 1000 - 7;
    writeFile("t.txt", "eski\n");
    CliResult r = cli({"enrol", "read", "--terminal", "1", "--file", dir.filePath("t.txt")});
    EXPECT_EQ(r.exitCode, ExitOk) << r.err.data();
    const QList<QByteArray> lines = file("t.txt").split('\n');
    ASSERT_EQ(lines.size(), 355);
    EXPECT_EQ(lines[0], "-7");
    EXPECT_EQ(lines[353], "352993");
    EXPECT_EQ(lines[354], "");
    EXPECT_TRUE(called("DownloadEnrolData(1,1,1,0,")) << "person 1, finger 0";

    // Without a file the template alone is on standard output.
    r = cli({"enrol", "read", "--terminal", "1"});
    EXPECT_EQ(r.exitCode, ExitOk);
    EXPECT_EQ(r.out, file("t.txt"));
    EXPECT_TRUE(r.err.contains("şablon okundu: 354 satır")) << r.err.data();

    controls.script.results["DownloadEnrolData"] = false;
    writeFile("t.txt", "eski\n");
    r = cli({"enrol", "read", "--terminal", "1", "--file", dir.filePath("t.txt"), "--json"});
    EXPECT_EQ(r.exitCode, ExitTerminalFailed);
    EXPECT_EQ(file("t.txt"), "eski\n") << "a failed read keeps the file";
    EXPECT_TRUE(r.err.contains("şablon okunamadı: şablon indirme başarısız")) << r.err.data();
    const QJsonObject doc = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(doc["terminals"][0]["outcome"].toString(), "failed");
    EXPECT_EQ(doc["template"]["lines"].toInt(-1), 0);
}

TEST_F(CliOneTerminalTest, M1ReadTakesThePersonAndFingerGiven) {
    controls.script.enrol.assign(6917, 4);
    const CliResult r = cli({"enrol", "read", "--terminal", "2", "--person", "$1F", "--finger", "3", "--file",
                             dir.filePath("m.txt")});
    EXPECT_EQ(r.exitCode, ExitOk) << r.err.data();
    EXPECT_TRUE(called("DownloadEnrolData(2,31,2,3,")) << testing::PrintToString(events);
    EXPECT_EQ(file("m.txt").count('\n'), 6917);
}

struct WriteCase {
    const char* name;
    QByteArray input;
    int exitCode;
    std::vector<std::int32_t> head; // the first values uploaded
    const char* told;               // on standard error; empty: nothing
};
void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class EnrolWriteTest : public CliOneTerminalTest, public ::testing::WithParamInterface<WriteCase> {};

// The input as the window's memo: a line that is no number goes as 0 and is
// named; an input without any number sends nothing.
TEST_P(EnrolWriteTest, SendsTheLinesAsTheMemoWould) {
    const WriteCase& c = GetParam();
    const CliResult r = cli({"enrol", "write", "--terminal", "1"}, c.input);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.data();
    if (c.head.empty()) {
        EXPECT_FALSE(called("UploadEnrolData")) << testing::PrintToString(events);
        EXPECT_EQ(controls.created, 0);
    } else {
        ASSERT_EQ(controls.script.uploaded.size(), 354u);
        EXPECT_TRUE(std::equal(c.head.begin(), c.head.end(), controls.script.uploaded.begin()))
            << testing::PrintToString(controls.script.uploaded);
    }
    if (*c.told != '\0') {
        EXPECT_TRUE(r.err.contains(c.told)) << r.err.data();
    } else {
        EXPECT_EQ(r.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, EnrolWriteTest,
    ::testing::Values(
        WriteCase{"plain", "1\n-5\n$1F\n", ExitOk, {1, -5, 31, 0}, ""},
        WriteCase{"crlfAndSignature",
                  "\xEF\xBB\xBF"
                  "7\r\n8\r\n",
                  ExitOk,
                  {7, 8, 0},
                  ""},
        WriteCase{
            "notNumbers",
            "1\n12a\n\n4\n",
            ExitTerminalFailed,
            {1, 0, 0, 4},
            "yoklama-cli: 1. terminal 127.0.0.1:4370 (Quorvex): 2 satır sayı değil, 0 gönderildi: 2, 3"},
        WriteCase{"empty",
                  "",
                  ExitUsage,
                  {},
                  "yoklama-cli: standart giriş: şablonda hiç sayı yok (boş); terminale bir şey gönderilmedi"},
        WriteCase{"noNumberAtAll", "abc\n\n", ExitUsage, {}, "şablonda hiç sayı yok"},
        // Files of other systems: Notepad's "Unicode" of either byte order,
        // and the old Mac line end.
        WriteCase{"utf16LittleEndian",
                  QByteArray("\xFF\xFE"
                             "7\0\r\0\n\0"
                             "-\0"
                             "8\0\r\0\n\0",
                             16),
                  ExitOk,
                  {7, -8, 0},
                  ""},
        WriteCase{"utf16BigEndian",
                  QByteArray("\xFE\xFF"
                             "\0"
                             "7\0\n\0$\0"
                             "1\0F\0\n",
                             14),
                  ExitOk,
                  {7, 31, 0},
                  ""},
        WriteCase{"carriageReturnsOnly", "7\r8\r9\r", ExitOk, {7, 8, 9, 0}, ""},
        // A file that holds something, only no number, is not called empty.
        WriteCase{"binary",
                  QByteArray("\x01\x02\x03\n\xFF\xFE\x7F", 7),
                  ExitUsage,
                  {},
                  "standart giriş: şablonda hiç sayı yok (2 satırın hiçbiri sayı değil); terminale bir şey "
                  "gönderilmedi"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(CliOneTerminalTest, FilesOfTheSystemAreNeitherTemplateNorHistory) {
    writeFile("data.txt", "001,000001,01,2021/03/05,08:07:09\r\n");
    const QByteArray before = file("data.txt");
    QFile::link(dir.filePath("data.txt"), dir.filePath("link.txt"));
    for (const QStringList& args :
         {QStringList{"enrol", "read", "--terminal", "1", "--file", dir.filePath("link.txt")},
          QStringList{"admins", "--terminal", "1", "--log", dir.filePath("data.txt")},
          QStringList{"door", "--log", dir.filePath("backup.txt")}, QStringList{"convert", "--log", ini},
          QStringList{"enrol", "read", "--terminal", "1", "--file", dir.filePath("h"), "--log",
                      dir.filePath("h")}}) {
        const CliResult r = cli(args);
        EXPECT_EQ(r.exitCode, ExitUsage) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("; şablon dosyası olamaz") ||
                    r.err.contains("çalışma günlüğü ona yazılmaz"))
            << r.err.data();
    }
    EXPECT_EQ(controls.created, 0);
    EXPECT_EQ(file("data.txt"), before);
    EXPECT_EQ(file("backup.txt"), "<missing>");
}

TEST_F(CliOneTerminalTest, HistoryGetsOneWholeLineARunAndMendsATornOne) {
    const QString log = dir.filePath("gecmis.log");
    EXPECT_EQ(cli({"admins", "--terminal", "1", "--log", log}).exitCode, ExitOk);
    controls.script.results["ClearAdministrators"] = false;
    EXPECT_EQ(cli({"admins", "--terminal", "1", "-q", "--log", log}).exitCode, ExitTerminalFailed);
    // A run killed while its line was written, then another program's text.
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(QByteArray(RunLog::LineStart) + "collect\",\"end\":\"2026");
    f.close();
    const CliResult r = cli({"clock", "--log", log});
    EXPECT_TRUE(r.err.contains("son satır yarım kalmıştı")) << r.err.data();

    QList<QByteArray> lines = file("gecmis.log").split('\n');
    ASSERT_EQ(lines.size(), 4) << file("gecmis.log").data();
    EXPECT_EQ(lines.takeLast(), "");
    const char* const commands[] = {"admins", "admins", "clock"};
    const int codes[] = {ExitOk, ExitTerminalFailed, r.exitCode};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(lines[i].endsWith('\r'));
        QJsonParseError error{};
        const QJsonObject o = QJsonDocument::fromJson(lines[i], &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << lines[i].data();
        EXPECT_TRUE(lines[i].startsWith(RunLog::LineStart));
        EXPECT_EQ(o["command"].toString(), commands[i]);
        EXPECT_EQ(o["exitCode"].toInt(-1), codes[i]);
        EXPECT_EQ(o["settings"].toString(), QDir::toNativeSeparators(ini));
        EXPECT_LE(o["start"].toString(), o["end"].toString());
        EXPECT_FALSE(o["start"].toString().isEmpty());
    }
    EXPECT_EQ(QJsonDocument::fromJson(lines[1]).object()["terminals"][0]["reason"].toString(),
              "yönetici silme başarısız");
    EXPECT_EQ(QJsonDocument::fromJson(lines[2]).object()["terminals"].toArray().size(), 6);

    // Text of another program is kept, with a line end.
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("el ile yazılmış not");
    f.close();
    EXPECT_EQ(cli({"admins", "--terminal", "1", "--log", log}).exitCode, ExitTerminalFailed);
    lines = file("gecmis.log").split('\n');
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[3], "el ile yazılmış not\r");
    EXPECT_TRUE(lines[4].startsWith(RunLog::LineStart));
}

TEST_F(CliOneTerminalTest, HistoryThatIsNoFileIsRefusedBeforeAnything) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("klasor"));
    for (const QString& log : {dir.filePath("klasor"), QStringLiteral("/dev/null")}) {
        const CliResult r = cli({"collect", "--log", log});
        EXPECT_EQ(r.exitCode, ExitUsage);
        EXPECT_TRUE(r.err.startsWith(("yoklama-cli: --log " + QDir::toNativeSeparators(log)).toUtf8() +
                                     ": normal bir dosya değil ("))
            << r.err.data();
        EXPECT_TRUE(r.err.contains("; çalışma günlüğü tutulamaz")) << r.err.data();
    }
    EXPECT_EQ(controls.created, 0);
    EXPECT_FALSE(QFile::exists(ini + ".lock"));
}

TEST_F(CliOneTerminalTest, HistoryThatCannotTakeItsLineTurnsOnlyASuccessIntoSix) {
    // A folder that is not there: the run is done, its line cannot be kept.
    const QString log = dir.filePath("yok/h.log");
    CliResult r = cli({"admins", "--terminal", "1", "--log", log});
    EXPECT_EQ(r.exitCode, ExitLogFailed);
    EXPECT_TRUE(called("ClearAdministrators(1)"));
    EXPECT_TRUE(r.err.contains("yoklama-cli: çalışma günlüğüne satır yazılamadı (" +
                               QDir::toNativeSeparators(log).toUtf8() + ")"))
        << r.err.data();
    controls.script.results["ClearAdministrators"] = false;
    r = cli({"admins", "--terminal", "1", "--log", log});
    EXPECT_EQ(r.exitCode, ExitTerminalFailed) << "the run's own failure stays what it says";
}

} // namespace
} // namespace yoklama::cli

namespace yoklama::cli {
namespace {

// The history's mend in a file far larger than the part of its end that is
// read: megabytes of earlier runs stay byte for byte, the torn line goes, and
// the new line follows the last whole one.
TEST_F(CliOneTerminalTest, HistoryMendInAFileOfSeveralMegabytesKeepsItsStart) {
    const QString log = dir.filePath("gecmis.log");
    EXPECT_EQ(cli({"admins", "--terminal", "1", "--log", log}).exitCode, ExitOk);
    const QByteArray one = file("gecmis.log");
    ASSERT_TRUE(one.endsWith("\r\n"));
    QByteArray many;
    while (many.size() < (6 << 20))
        many += one;
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(many + QByteArray(RunLog::LineStart) + "collect\",\"end\":\"2026");
    f.close();
    const CliResult r = cli({"clock", "--log", log});
    EXPECT_TRUE(r.err.contains("son satır yarım kalmıştı")) << r.err.data();
    const QByteArray after = file("gecmis.log");
    ASSERT_TRUE(after.startsWith(many));
    const QByteArray added = after.mid(many.size());
    EXPECT_EQ(added.count('\n'), 1) << added.data();
    EXPECT_TRUE(added.startsWith(RunLog::LineStart)) << added.data();
    EXPECT_FALSE(QJsonDocument::fromJson(added.trimmed()).isNull()) << added.data();
}

} // namespace
} // namespace yoklama::cli
