// yoklama-cli convert as a scheduled import sees it: the settings file's
// inputs, what was converted, the exit codes and the JSON result, with the real
// spreadsheet stand-in.
#include "convert/Conversion.h"
#include "support/CliFixture.h"
#include "support/ConversionFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace yoklama {
namespace {

using test::CliRun;

QString fixture(const char* name) {
    return QStringLiteral(YOKLAMA_TEST_DATA "/convert/") + QString::fromUtf8(name);
}

// The lines records.xlsx gives under the C locale's date and time formats.
const QByteArray SheetLines = "012,000345,12,2021/03/05,08:07:09\r\n007,000012,07,03/05/21 08:07:09\r\n"
                              "-005,000000,-05,44260.5\r\n1234,1234567,1234,Ağustos öğleden sonra\r\n"
                              "003,004711,03,\r\n002,000009,02,12/31/99 23:59:59\r\n";

class CliConvertTest : public test::CliFixture {
protected:
    QString text = dir.filePath("kayıtlar.txt");

    void writeInputs(const QString& sheet, const QString& textFile) {
        test::writeBytes(ini, test::conversionSettings(dir.path(), sheet, textFile));
    }
    void writeText(const QByteArray& bytes) { test::writeBytes(text, bytes); }
    CliRun convert(QStringList extra = {}, const QStringList& env = {}) {
        return cli(QStringList{"convert", "--settings", ini} + extra, env);
    }
    static QJsonObject json(const CliRun& r) { return QJsonDocument::fromJson(r.out.toUtf8()).object(); }
};

// The C locale, so the date cells have one text whatever this computer's is.
const QStringList CLocale{"LC_ALL=C.UTF-8"};

TEST_F(CliConvertTest, ConvertsBothInputsAndSaysWhat) {
    writeInputs(fixture("records.xlsx"), text);
    writeText("Sıra\tTerminal\tPersonel\r\n1\t7\t12\t\t\t\t2021/03/05,08:07:09\r\n\r\n");
    const CliRun r = convert({}, CLocale);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray textLines = "007,000012,00,2021/03/05,08:07:09\r\n000,000000,00,\r\n";
    EXPECT_EQ(file("data.txt"), SheetLines + textLines);
    EXPECT_EQ(file("backup.txt"), file("data.txt"));
    EXPECT_TRUE(r.out.contains("Tablo dosyası " + fixture("records.xlsx") + ": 6 satır dönüştürüldü"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Metin dosyası " + text + ": 2 satır dönüştürüldü")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Özet: 8 kayıt satırı yazıldı.")) << r.out.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();

    // The JSON result of a second run: the same lines once more.
    const CliRun j = convert({"--json"}, CLocale);
    ASSERT_EQ(j.exitCode, 0) << j.err.toStdString();
    const QJsonObject doc = json(j);
    EXPECT_EQ(doc["exitCode"].toInt(), 0);
    EXPECT_EQ(doc["lines"].toInt(), 8);
    const QJsonArray inputs = doc["inputs"].toArray();
    ASSERT_EQ(inputs.size(), 2);
    EXPECT_EQ(inputs[0].toObject()["outcome"].toString(), "converted");
    EXPECT_EQ(inputs[0].toObject()["lines"].toInt(), 6);
    EXPECT_EQ(inputs[1].toObject()["outcome"].toString(), "converted");
    EXPECT_EQ(inputs[1].toObject()["path"].toString(), text);
    EXPECT_EQ(file("data.txt"), SheetLines + textLines + SheetLines + textLines);
}

TEST_F(CliConvertTest, ABadCellStopsWithThreeAndKeepsTheLinesBeforeIt) {
    writeInputs(fixture("bad-cell.xlsx"), text);
    writeText("h\n1\t7\t12\t\t\t\tt\n");
    const CliRun r = convert({"--json"});
    EXPECT_EQ(r.exitCode, 3);
    const QString reason =
        fixture("bad-cell.xlsx") + " dönüştürülemedi: satır 4, sütun 3: '12a' geçerli bir tamsayı değil (" +
        fixture("bad-cell.xlsx") + " dosyasından 2 satır veri ve yedek dosyalarına yazıldı)";
    EXPECT_TRUE(r.err.contains("yoklama-cli: dönüştürme durdu: " + reason)) << r.err.toStdString();
    const QJsonObject doc = json(r);
    EXPECT_EQ(doc["exitCode"].toInt(), 3);
    EXPECT_EQ(doc["error"].toString(), reason);
    EXPECT_EQ(doc["inputs"].toArray()[0].toObject()["outcome"].toString(), "failed");
    EXPECT_EQ(doc["inputs"].toArray()[0].toObject()["lines"].toInt(), 2);
    EXPECT_EQ(doc["inputs"].toArray()[1].toObject()["outcome"].toString(), "notRun")
        << "the text file is not converted after an error";
    EXPECT_EQ(file("data.txt"), "001,000100,01,a\r\n001,000101,01,b\r\n");
    EXPECT_EQ(file("backup.txt"), file("data.txt"));
}

// Without the spreadsheet application (a copy of the program whose folder
// registers none), the same message as the window's, the text file is still
// converted, and the exit code says that not everything was.
TEST_F(CliConvertTest, WithoutTheSpreadsheetApplicationTheMessageAndTheText) {
    QDir(dir.path()).mkdir("bin");
    const QString copy = dir.filePath("bin/yoklama-cli");
    ASSERT_TRUE(QFile::copy(cliPath(), copy));
    QFile reg(dir.filePath("bin/controls.reg"));
    ASSERT_TRUE(reg.open(QIODevice::WriteOnly));
    reg.write("; nothing registered\n");
    reg.close();
    writeInputs(fixture("records.xlsx"), text);
    writeText("h\n1\t7\t12\t\t\t\tt\n");
    const CliRun r = run(copy, {"convert", "--settings", ini});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(NoSpreadsheetText))) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("dönüştürülmedi (tablo programı yok)")) << r.out.toStdString();
    EXPECT_EQ(file("data.txt"), "007,000012,00,t\r\n");
}

TEST_F(CliConvertTest, NoInputPresentConvertsNothingAndSucceeds) {
    writeInputs(dir.filePath("yok.xlsx"), QString());
    const CliRun r = convert();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("yok, atlandı")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Özet: 0 kayıt satırı yazıldı.")) << r.out.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("data.txt")));
}

TEST_F(CliConvertTest, CollectionOptionsAreRefused) {
    writeInputs(QString(), text);
    for (const char* option : {"--all", "--new", "--delete", "--no-delete"}) {
        const CliRun r = convert({option});
        EXPECT_EQ(r.exitCode, 2) << option;
        EXPECT_TRUE(r.err.contains("convert ile kullanılmaz")) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("data.txt")));
}

// A collection or another conversion over the same settings writes the same
// files: the conversion leaves at once.
TEST_F(CliConvertTest, AnotherRunOverTheSameSettingsKeepsItOut) {
    writeInputs(QString(), text);
    writeText("h\n1\t7\t12\t\t\t\tt\n");
    const int fd = ::open((ini + ".lock").toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const CliRun r = convert();
    ::close(fd);
    EXPECT_EQ(r.exitCode, 5) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("data.txt")));
    EXPECT_EQ(convert().exitCode, 0) << "free again";
    EXPECT_EQ(file("data.txt"), "007,000012,00,t\r\n");
}

// An input that is the data or the backup file itself would be read back into
// them: the records already there come again as other lines (a data line read
// as tab-separated text gives 000,000000,00,; read as comma-separated cells,
// its person number becomes the terminal number). Such an input is refused
// before a line is written, with a message that names it.
TEST_F(CliConvertTest, AnInputThatIsTheDataOrTheBackupFileIsRefused) {
    const QByteArray collected = "012,000345,12,2021/03/05,08:07:09\r\n"
                                 "007,000012,07,2021/03/05,08:08:00\r\n"
                                 "007,000013,07,2021/03/05,08:09:00\r\n";
    struct Case {
        const char* what;
        const char* dataName; // the data file's name in the test folder
        const char* sheet;    // the input's name, or null
        const char* text;
    };
    const Case cases[] = {
        {"text input = data file", "data.txt", nullptr, "data.txt"},
        {"text input = backup file", "data.txt", nullptr, "backup.txt"},
        {"sheet input = data file", "data.csv", "data.csv", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto at = [&](const char* name) { return name == nullptr ? QString() : dir.filePath(name); };
        writeInputs(at(c.sheet), at(c.text));
        dataFileAt(dir.path() + "/", c.dataName);
        for (const char* name : {c.dataName, "backup.txt"}) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(collected);
        }
        const CliRun r = convert({"--json"});
        EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(at(c.sheet != nullptr ? c.sheet : c.text))) << r.err.toStdString();
        EXPECT_EQ(file(c.dataName).toStdString(), collected.toStdString());
        EXPECT_EQ(file("backup.txt").toStdString(), collected.toStdString());
        QFile::remove(dir.filePath(c.dataName));
    }
}

// A spreadsheet refused for being the data file ends only its own step: the
// text file is converted, and the run still ends on the refusal.
TEST_F(CliConvertTest, ASpreadsheetThatIsTheDataFileLeavesTheTextFileConverted) {
    const QByteArray collected = "012,000345,12,2021/03/05,08:07:09\r\n";
    writeInputs(dir.filePath("data.csv"), text);
    dataFileAt(dir.path() + "/", "data.csv");
    for (const char* name : {"data.csv", "backup.txt"})
        test::writeBytes(dir.filePath(name), collected);
    writeText("h\n1\t7\t12\t\t\t\tt\n");
    const CliRun r = convert({"--json"});
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(dir.filePath("data.csv") + " dönüştürülemedi")) << r.err.toStdString();
    const QJsonArray inputs = json(r)["inputs"].toArray();
    ASSERT_EQ(inputs.size(), 2);
    EXPECT_EQ(inputs[0].toObject()["outcome"].toString(), "failed");
    EXPECT_EQ(inputs[1].toObject()["outcome"].toString(), "converted");
    EXPECT_EQ(inputs[1].toObject()["lines"].toInt(), 1);
    EXPECT_EQ(file("data.csv"), collected + "007,000012,00,t\r\n");
    EXPECT_EQ(file("backup.txt"), file("data.csv"));
}

// A stop asked for by a signal ends the conversion between whole lines; what
// was written stays in both files and the exit code is the signal's.
TEST_F(CliConvertTest, ASignalStopsBetweenWholeLines) {
    QByteArray big = "header\n";
    for (int i = 0; i < 1'000'000; ++i)
        big += "x\t1\t" + QByteArray::number(i) + "\t\t\t\t2021/03/05,08:07:09\n";
    writeText(big);
    big.clear();
    writeInputs(QString(), text);
    QProcess p;
    start(p, cliPath(), {"convert", "--settings", ini, "--json"});
    ASSERT_TRUE(p.waitForStarted());
    // Held still once the first lines are in the data file, then asked to stop.
    for (int i = 0; i < 6000 && QFileInfo(dir.filePath("data.txt")).size() == 0; ++i)
        QThread::msleep(5);
    const auto pid = static_cast<pid_t>(p.processId());
    ::kill(pid, SIGSTOP);
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGCONT);
    const CliRun r = finish(p);
    if (r.exitCode == 0)
        GTEST_SKIP() << "the conversion ended before the signal came";
    EXPECT_EQ(r.exitCode, 4) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("SIGTERM")) << r.err.toStdString();
    const QByteArray data = file("data.txt");
    EXPECT_EQ(file("backup.txt"), data);
    const qsizetype lines = data.count('\n');
    ASSERT_GT(lines, 0);
    EXPECT_LT(lines, 1'000'000);
    EXPECT_EQ(json(r)["stoppedBy"].toString(), "SIGTERM");
    EXPECT_EQ(json(r)["inputs"].toArray()[1].toObject()["lines"].toInt(), lines);
    // Whole lines, in the order of the input.
    EXPECT_TRUE(data.endsWith("001," + QByteArray::number(lines - 1).rightJustified(6, '0') +
                              ",00,2021/03/05,08:07:09\r\n"));
}

} // namespace
} // namespace yoklama
