// check-controls of the Windows build under Wine, against what the prefix has
// registered: the type-library stand-ins (everything matches), the controls
// made to differ (standins/controls/DifferingServer.cpp, registered with
// regsvr32 in their place for one test), a class registered for the other
// bitness only, and a class whose file is gone. The differences are the same
// lines the Linux program gives for its own fixture of the same changes
// (tests/e2e/DifferingControls.cpp), and are compared with them.
//
// Outcome by ctest in the prefix of the Windows build, after its session's fixture
// registered the stand-ins (tests/wine/CMakeLists.txt); it sets YOKLAMA_WINDOWS_BIN and
// YOKLAMA_WINDOWS_RUNNER (see SameFilesTest.cpp) and YOKLAMA_WINDOWS_TARGET
// (x86_64 or i686). A test that changes the registration registers the
// stand-ins again when it ends, passed or failed, so that every later test of
// the prefix finds them as the fixture left them.
#include "support/Termsim.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace yoklama::test {
namespace {

// Each control as the program's lines name it.
const QString SBXPC = QStringLiteral("SBXPC {2894E36D-6941-48E0-ABF9-0D38241884FB}");
const QString SB100DSPC = QStringLiteral("SB100DSPC {15DB6EAF-4D11-4ECF-A342-2A446B85A58B}");
const QString FP_CLOCK = QStringLiteral("FP_CLOCK {87733EE1-D095-442B-A200-6DE90C5C8318}");
const QString FK524PXN = QStringLiteral("FK524PXN {5AB97943-73D7-4385-BF44-5E4FFCFEBE8C}");
const QString FpClockKey = QStringLiteral("Software\\Classes\\CLSID\\{87733EE1-D095-442B-A200-6DE90C5C8318}");

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

class CheckControlsUnderWineTest : public ::testing::Test {
protected:
    void SetUp() override {
        windowsBin = qEnvironmentVariable("YOKLAMA_WINDOWS_BIN");
        runner = qEnvironmentVariable("YOKLAMA_WINDOWS_RUNNER");
        const QString target = qEnvironmentVariable("YOKLAMA_WINDOWS_TARGET");
        if (windowsBin.isEmpty() || runner.isEmpty() || (target != "x86_64" && target != "i686"))
            GTEST_FAIL() << "set YOKLAMA_WINDOWS_BIN, YOKLAMA_WINDOWS_RUNNER and YOKLAMA_WINDOWS_TARGET "
                            "(its ctest test does: ctest --preset windows -R windows_check_controls_test)";
        sixtyFour = target == "x86_64";
        ASSERT_TRUE(program.isValid());
        for (const char* name : {"yoklama-cli.exe", "FKAttend.dll"})
            ASSERT_TRUE(QFile::copy(windowsBin + "/" + name, program.filePath(name))) << name;
    }

    void TearDown() override {
        if (!changed)
            return;
        // What a test put in the other view goes; the stand-ins' registration
        // is written again over whatever replaced it.
        for (const char* root : {"HKCU\\", "HKLM\\"})
            reg({"delete", QString::fromLatin1(root) + FpClockKey, "/f", otherView()});
        EXPECT_EQ(registerServer(windowsBin + "/yoklama_standin_controls.dll"), 0)
            << "the stand-ins could not be registered again: later tests of this prefix will fail";
    }

    // A Linux path as the Windows program sees it (Z: is the Linux root).
    static QString windowsPath(const QString& path) {
        return "Z:" + QDir::toNativeSeparators(QDir::cleanPath(path)).replace('/', '\\');
    }

    Outcome start(const QString& exe, const QStringList& args, const QString& folder) const {
        Outcome r;
        QProcess p;
        p.setWorkingDirectory(folder);
        p.start(exe, args);
        // A 32-bit program runs under an emulator here.
        if (!p.waitForFinished(5 * 60 * 1000)) {
            p.kill();
            p.waitForFinished();
            r.err = "<did not finish>";
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        r.out = QString::fromUtf8(p.readAllStandardOutput()).remove('\r');
        r.err = QString::fromUtf8(p.readAllStandardError()).remove('\r');
        return r;
    }

    Outcome check(const QStringList& args) const {
        return start(runner, QStringList{program.filePath("yoklama-cli.exe"), "check-controls"} + args,
                     program.path());
    }

    // Runs a Windows tool of the target in the prefix; its exit code.
    int tool(const QStringList& args) const { return start(runner, args, program.path()).exitCode; }

    // regsvr32 of the target's bitness, as a user registers a control.
    int registerServer(const QString& file) {
        changed = true;
        return tool(
            {sixtyFour ? "regsvr32" : "C:\\windows\\syswow64\\regsvr32.exe", "/s", windowsPath(file)});
    }

    int reg(const QStringList& args) {
        changed = true;
        return tool(QStringList{"reg"} + args);
    }

    QString ownView() const { return sixtyFour ? "/reg:64" : "/reg:32"; }
    QString otherView() const { return sixtyFour ? "/reg:32" : "/reg:64"; }
    QString bitness() const { return sixtyFour ? "64 bit (x64)" : "32 bit (x86)"; }
    QString otherBitness() const { return sixtyFour ? "32 bit (x86)" : "64 bit (x64)"; }

    static QJsonObject json(const Outcome& r) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
        return doc.object();
    }

    static QJsonObject component(const QJsonObject& report, const QString& name) {
        for (const auto c : report["components"].toArray()) {
            if (c.toObject()["name"].toString() == name)
                return c.toObject();
        }
        ADD_FAILURE() << "no component " << name.toStdString();
        return {};
    }

    // The lines of the differences, "  SBXPC: …", in order.
    static QStringList differenceLines(const QString& out) {
        QStringList lines;
        for (const QString& line : out.split('\n')) {
            if (line.startsWith("  "))
                lines << line;
        }
        return lines;
    }

    // The Linux program over its fixture of the same changes, beside a
    // registry that names it for every class.
    static Outcome onLinuxAgainstItsDifferingControls(const QTemporaryDir& dir) {
        QFile registry(dir.filePath("controls.reg"));
        EXPECT_TRUE(registry.open(QIODevice::WriteOnly));
        for (const QString& c : {SBXPC, SB100DSPC, FP_CLOCK, FK524PXN})
            registry.write((c.mid(c.indexOf('{')) + "=" + binDir() + "/libdiffering_controls.so\n").toUtf8());
        registry.close();
        for (const char* name : {"yoklama-cli", "FKAttend.dll"})
            EXPECT_TRUE(QFile::copy(binDir() + "/" + name, dir.filePath(name))) << name;
        Outcome r;
        QProcess p;
        p.start(dir.filePath("yoklama-cli"), {"check-controls"});
        EXPECT_TRUE(p.waitForFinished(60 * 1000));
        r.exitCode = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        return r;
    }

    QString windowsBin;
    QString runner;
    bool sixtyFour = true;
    bool changed = false;
    // The program's folder, named in Turkish as a user's may be.
    QTemporaryDir program{QDir::tempPath() + "/denetim-ş-XXXXXX"};
};

// The stand-ins as the script registered them: every operation as the program
// calls it, the registered file and its bitness named, FKAttend.dll beside the
// program with its sixteen exports.
TEST_F(CheckControlsUnderWineTest, TheTypeLibraryStandInsMatchEveryOperation) {
    const QString standins =
        windowsPath(windowsBin + "/yoklama_standin_controls.dll") + ", " + bitness() + ")";
    const QString fk = windowsPath(program.filePath("FKAttend.dll")) + ", " + bitness() + ")";
    const Outcome r = check({});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(),
              (QString("M1 (SBXPC): %1 uyuyor: 13 işlemin hepsi programın çağırdığı gibi (%5\n"
                       "M2 (SB100DSP): %2 uyuyor: 11 işlemin hepsi programın çağırdığı gibi (%5; %1 uyuyor\n"
                       "Quorvex: %3 uyuyor: 15 işlemin hepsi programın çağırdığı gibi (%5\n"
                       "Finger Keeper 01: FKAttend.dll uyuyor: 16 dışa aktarımın hepsi var (%6\n"
                       "Nideka X 659 U: %4 uyuyor: 10 işlemin hepsi programın çağırdığı gibi (%5; %1 uyuyor\n"
                       "FaceID HanVon: %1 uyuyor\n"
                       "Her denetim programın çağırdığı gibi.\n")
                   .arg(SBXPC, SB100DSPC, FP_CLOCK, FK524PXN, standins, fk))
                  .toStdString());

    const Outcome j = check({"--json"});
    EXPECT_EQ(j.exitCode, 0);
    const QJsonObject report = json(j);
    EXPECT_TRUE(report["ok"].toBool());
    EXPECT_EQ(report["exitCode"].toInt(), 0);
    const QJsonArray components = report["components"].toArray();
    ASSERT_EQ(components.size(), 5);
    for (const auto c : components) {
        EXPECT_EQ(c.toObject()["verdict"].toString(), "matches")
            << c.toObject()["name"].toString().toStdString();
        EXPECT_EQ(c.toObject()["bitness"].toString(), bitness());
    }
    EXPECT_EQ(component(report, "FKAttend.dll")["file"].toString(),
              windowsPath(program.filePath("FKAttend.dll")))
        << "a Windows path, with Windows separators";
    EXPECT_EQ(component(report, "FKAttend.dll")["summary"].toString(), "16 dışa aktarımın hepsi var");
}

// The controls made to differ, registered in the stand-ins' place: each kind
// of difference is its line, the same as the Linux program's for the same
// changes, and a control without type information is not a failure.
TEST_F(CheckControlsUnderWineTest, ControlsMadeToDifferGiveTheirDifferences) {
    ASSERT_EQ(registerServer(windowsBin + "/yoklama_differing_controls.dll"), 0);
    const QString differing =
        windowsPath(windowsBin + "/yoklama_differing_controls.dll") + ", " + bitness() + ")";
    const Outcome r = check({});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
    const QStringList expected{
        "  SBXPC: ConnectNetwork (51): 2. bağımsız değişken BSTR* olarak gönderiliyor, denetim VARIANT* "
        "bekliyor",
        "  SB100DSPC: SelectDevice (44): denetimde böyle bir yöntem yok",
        "  FP_CLOCK: ClearRecordStore (33): sonuç VARIANT_BOOL olarak okunuyor, denetim void döndürüyor",
        "  FP_CLOCK: ClearAdministrators (55): denetimde bu dağıtım kimliğiyle değil, 56 ile var",
    };
    EXPECT_EQ(differenceLines(r.out), expected) << r.out.toStdString();
    for (const QString& line : {
             QString("M1 (SBXPC): %1 FARKLI: 1 fark (13 işlem) (%2\n").arg(SBXPC, differing),
             QString("\nM2 (SB100DSP): %1 FARKLI: 1 fark (11 işlem) (%2; %3 FARKLI\n")
                 .arg(SB100DSPC, differing, SBXPC),
             QString("\nQuorvex: %1 FARKLI: 2 fark (15 işlem) (%2\n").arg(FP_CLOCK, differing),
             QString(
                 "\nNideka X 659 U: %1 denetlenemedi: tür bilgisi vermiyor; 10 işlem denetlenemedi (%2; %3 "
                 "FARKLI\n")
                 .arg(FK524PXN, differing, SBXPC),
             QString("\nFarklı ya da eksik denetimler var: yukarıdaki satırlara bakın.\n"),
         })
        EXPECT_TRUE(r.out.contains(line)) << line.toStdString() << "\nin:\n" << r.out.toStdString();

    QTemporaryDir linuxDir;
    const Outcome onLinux = onLinuxAgainstItsDifferingControls(linuxDir);
    EXPECT_EQ(onLinux.exitCode, 1) << onLinux.out.toStdString();
    EXPECT_EQ(differenceLines(r.out), differenceLines(onLinux.out)) << "Linux:\n"
                                                                    << onLinux.out.toStdString();

    const QJsonObject quorvex = json(check({"--model", "Quorvex", "--json"}));
    EXPECT_EQ(quorvex["exitCode"].toInt(), 1);
    EXPECT_EQ(quorvex["components"].toArray().size(), 1);
    EXPECT_EQ(component(quorvex, "FP_CLOCK")["verdict"].toString(), "differs");
    EXPECT_EQ(component(quorvex, "FP_CLOCK")["differences"].toArray().size(), 2);
    const QJsonObject nideka = json(check({"--model", "Nideka X 659 U", "--json"}));
    EXPECT_EQ(nideka["exitCode"].toInt(), 1) << "its M1 control differs";
    EXPECT_EQ(component(nideka, "FK524PXN")["verdict"].toString(), "notCheckable");
    EXPECT_EQ(component(nideka, "FK524PXN")["summary"].toString(),
              "tür bilgisi vermiyor; 10 işlem denetlenemedi");
    EXPECT_EQ(component(nideka, "SBXPC")["verdict"].toString(), "differs");
}

// A control registered for programs of the other bitness only (its
// registration in the other view of the registry, none in the program's):
// named as such, with the program's own bitness.
TEST_F(CheckControlsUnderWineTest, AControlOfTheOtherBitnessIsNamedSo) {
    const QString file = "C:\\Denetimler\\FP_CLOCK.ocx";
    for (const char* root : {"HKCU\\", "HKLM\\"})
        reg({"delete", QString::fromLatin1(root) + FpClockKey, "/f", ownView()});
    ASSERT_EQ(reg({"add", "HKLM\\" + FpClockKey + "\\InprocServer32", "/ve", "/d", file, "/f", otherView()}),
              0);
    const Outcome r = check({"--model", "Quorvex"});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(
        r.out.startsWith(QString("Quorvex: %1 YOK: yalnız %2 programlar için kayıtlı (%3); bu program %4")
                             .arg(FP_CLOCK, otherBitness(), file, bitness())))
        << r.out.toStdString() << r.err.toStdString();
    const QJsonObject report = json(check({"--model", "Quorvex", "--json"}));
    EXPECT_EQ(component(report, "FP_CLOCK")["verdict"].toString(), "missing");
    EXPECT_EQ(report["exitCode"].toInt(), 1);
}

// A control registered from a folder that was deleted since.
TEST_F(CheckControlsUnderWineTest, ARegisteredControlWhoseFileIsGoneIsNamedSo) {
    QTemporaryDir gone;
    const QString copy = gone.filePath("yoklama_standin_controls.dll");
    ASSERT_TRUE(QFile::copy(windowsBin + "/yoklama_standin_controls.dll", copy));
    ASSERT_EQ(registerServer(copy), 0);
    ASSERT_TRUE(gone.remove());
    const Outcome r = check({"--model", "Quorvex"});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(
        QString("Quorvex: %1 YOK: kayıtlı, ama dosyası yok: %2").arg(FP_CLOCK, windowsPath(copy))))
        << r.out.toStdString() << r.err.toStdString();
}

} // namespace
} // namespace yoklama::test
