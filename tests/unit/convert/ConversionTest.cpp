// The conversion's order of steps against a recording automation object, with
// the real data and backup files in a temporary folder.
#include "convert/Conversion.h"
#include "convert/VariantText.h"
#include "platform/Dispatch.h"
#include "platform/Errors.h"
#include "support/FakeWindow.h"
#include "support/RecordingControl.h"
#include "support/WriteFault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace yoklama {
namespace {

using platform::AutomationObject;
using platform::InvokeKind;
using platform::OleDate;
using platform::OleVariant;

// A spreadsheet application in memory. Every member call goes into the event
// log as "member(arguments)"; a member named in failAt raises instead.
struct FakeSpreadsheet {
    explicit FakeSpreadsheet(std::vector<std::string>& log) : events(log) {}
    std::vector<std::string>& events;
    std::map<std::pair<int, int>, OleVariant> cells;
    std::int32_t rowCount = 0;
    std::int32_t firstRow = 1;           // of the used range
    std::vector<std::string> wrongKinds; // members invoked other than automation allows
    std::string failAt;                  // a member, or "cells(r,c)"
    std::function<void()> onQuit;        // runs inside "quit"
    std::string openedPath;

    class Object final : public AutomationObject {
    public:
        Object(FakeSpreadsheet& app, std::string kind) : m_app(app), m_kind(std::move(kind)) {}
        OleVariant call(std::string_view memberName, InvokeKind kind, std::span<OleVariant> args) override {
            const std::string member(memberName);
            if (kind != m_app.kindOf(member))
                m_app.wrongKinds.push_back(member);
            std::string entry = member + "(";
            for (std::size_t i = 0; i < args.size(); ++i) {
                if (i > 0)
                    entry += ",";
                if (auto n = args[i].get<std::int32_t>())
                    entry += std::to_string(*n);
                else if (auto s = args[i].get<std::string>())
                    entry += *s;
            }
            entry += ")";
            m_app.events.push_back(entry);
            if (entry == m_app.failAt || member == m_app.failAt)
                throw DispatchError("hata: " + member);
            return m_app.answer(m_kind, member, args);
        }

    private:
        FakeSpreadsheet& m_app;
        std::string m_kind;
    };

    // "Open" and "quit" are methods, "worksheets" and "cells" properties; the
    // rest may be either, as automation allows for a value without arguments.
    static InvokeKind kindOf(const std::string& member) {
        if (member == "Open" || member == "quit")
            return InvokeKind::Method;
        if (member == "worksheets" || member == "cells")
            return InvokeKind::PropertyGet;
        return InvokeKind::MethodOrPropertyGet;
    }

    std::shared_ptr<AutomationObject> object(const std::string& kind) {
        return std::make_shared<Object>(*this, kind);
    }

    OleVariant answer(const std::string& kind, const std::string& member, std::span<OleVariant> args) {
        if (kind == "application" && member == "WorkBooks")
            return object("workbooks");
        if (kind == "workbooks" && member == "Open") {
            openedPath = *args[0].get<std::string>();
            return object("workbook");
        }
        if (kind == "workbook" && member == "worksheets")
            return object("sheet");
        if (kind == "sheet" && member == "UsedRange")
            return object("range");
        if (kind == "range" && member == "Row")
            return OleVariant(firstRow);
        if (kind == "range" && member == "rows")
            return object("rows");
        if (kind == "rows" && member == "count")
            return OleVariant(rowCount);
        if (kind == "sheet" && member == "cells") {
            const auto it = cells.find({*args[0].get<std::int32_t>(), *args[1].get<std::int32_t>()});
            return it == cells.end() ? OleVariant() : it->second;
        }
        if (kind == "application" && member == "quit") {
            if (onQuit)
                onQuit();
            return {};
        }
        throw DispatchError("Bilinmeyen ad: " + member);
    }
};

class FakeAutomation final : public platform::AutomationFactory {
public:
    FakeAutomation(FakeSpreadsheet& app, std::vector<std::string>& events) : m_app(app), m_events(events) {}
    bool missing = false;
    std::unique_ptr<AutomationObject> createAutomation(std::string_view progId) override {
        m_events.push_back("create(" + std::string(progId) + ")");
        if (missing)
            throw DispatchError("Sınıf kayıtlı değil: " + std::string(progId));
        return std::make_unique<FakeSpreadsheet::Object>(m_app, "application");
    }

private:
    FakeSpreadsheet& m_app;
    std::vector<std::string>& m_events;
};

// Notes when the conversion takes its run (the settings, the data folder among
// them, are read then and only then: the input is checked against the output
// files first) and whether the record files are open when the log is cleared
// (RecordSink opens them, creating a missing file, before the log empties).
class ConversionHost final : public test::FakeWindow {
public:
    ConversionHost(platform::ControlFactory& controls, std::vector<std::string>& events)
        : FakeWindow(controls, events), m_events(events) {}
    void clearLog() override {
        if (QFileInfo::exists(folder + file) && QFileInfo::exists(bfolder + bfile))
            m_events.emplace_back("filesOpen");
        FakeWindow::clearLog();
    }

protected:
    void runTaken() override { m_events.emplace_back("runTaken"); }

private:
    std::vector<std::string>& m_events;
};

class ConversionTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::vector<std::string> events;
    test::RecordingFactory controls{events};
    ConversionHost host{controls, events};
    FakeSpreadsheet app{events};
    FakeAutomation automation{app, events};
    QString sheetFile = dir.filePath("kayitlar.xlsx");
    QString textFile = dir.filePath("kayitlar.txt");

    void SetUp() override {
        host.folder = dir.path() + "/";
        host.bfolder = dir.path() + "/";
        host.regional.datePattern = "%Y/%m/%d";
        writeFile(sheetFile, "the fake application does not read it");
    }
    void TearDown() override { EXPECT_TRUE(app.wrongKinds.empty()) << app.wrongKinds.front(); }

    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray dataFile() const { return read("data.txt"); }
    QByteArray backupFile() const { return read("backup.txt"); }
    QByteArray read(const char* name) const {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    bool filesExist() const {
        return QFile::exists(dir.filePath("data.txt")) || QFile::exists(dir.filePath("backup.txt"));
    }

    void row(int r, OleVariant terminal, OleVariant person, OleVariant when) {
        app.cells[{r, 2}] = std::move(terminal);
        app.cells[{r, 3}] = std::move(person);
        app.cells[{r, 9}] = std::move(when);
    }
    std::vector<std::string> only(const std::vector<std::string>& names) const {
        std::vector<std::string> out;
        for (const auto& e : events) {
            for (const auto& n : names) {
                if (e.rfind(n, 0) == 0)
                    out.push_back(e);
            }
        }
        return out;
    }
};

TEST_F(ConversionTest, SpreadsheetStepsRunInTheirOrder) {
    app.rowCount = 3;
    row(2, OleVariant(12.0), OleVariant(345.0), textVariant("2021/03/05,08:07:09"));
    row(3, textVariant("7"), OleVariant(std::int32_t{12}), OleVariant(OleDate{44260.0 + 29229.0 / 86400.0}));
    runConversion(host, automation, {sheetFile, QString()});

    const std::vector<std::string> expected{"runTaken",      "create(Excel.Application)",
                                            "WorkBooks()",   "Open(" + sheetFile.toStdString() + ")",
                                            "worksheets(1)", "filesOpen",
                                            "clearLog",      "UsedRange()",
                                            "Row()",         "rows()",
                                            "count()",       "cells(2,2)",
                                            "cells(2,3)",    "cells(2,2)",
                                            "cells(2,9)",    "cells(3,2)",
                                            "cells(3,3)",    "cells(3,2)",
                                            "cells(3,9)",    "quit()"};
    EXPECT_EQ(events, expected);
    const QByteArray lines = "012,000345,12,2021/03/05,08:07:09\r\n007,000012,07,2021/03/05 08:07:09\r\n";
    EXPECT_EQ(dataFile(), lines);
    EXPECT_EQ(backupFile(), lines);
    EXPECT_EQ(host.log, (std::vector<std::string>{"012,000345,12,2021/03/05,08:07:09",
                                                  "007,000012,07,2021/03/05 08:07:09"}));
    EXPECT_TRUE(host.warnings.empty());
}

// "quit" comes while the data file is still open: its lock is still held.
TEST_F(ConversionTest, QuitRunsBeforeTheFilesClose) {
    app.rowCount = 2;
    row(2, OleVariant(1.0), OleVariant(2.0), textVariant("t"));
    bool locked = false;
    app.onQuit = [&] {
        const int fd = ::open(dir.filePath("data.txt").toLocal8Bit().constData(), O_RDONLY);
        ASSERT_GE(fd, 0);
        locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
    };
    runConversion(host, automation, {sheetFile, QString()});
    EXPECT_TRUE(locked);
}

TEST_F(ConversionTest, FewerThanTwoRowsWriteNothingButCreateTheFilesAndClearTheLog) {
    for (std::int32_t n : {1, 0, -1}) {
        events.clear();
        host.log = {"eski satır"};
        QFile::remove(dir.filePath("data.txt"));
        QFile::remove(dir.filePath("backup.txt"));
        app.rowCount = n;
        runConversion(host, automation, {sheetFile, QString()});
        EXPECT_TRUE(only({"cells"}).empty()) << n;
        EXPECT_TRUE(host.log.empty()) << n;
        EXPECT_EQ(dataFile(), "") << n;
        EXPECT_EQ(backupFile(), "") << n;
        EXPECT_EQ(events.back(), "quit()") << n;
    }
}

// Where a failure happens decides what exists afterwards; "quit" always runs.
struct FailCase {
    const char* name;
    std::string failAt;
    bool filesCreated;
    const char* message; // part of the error's text
};
void PrintTo(const FailCase& c, std::ostream* os) {
    *os << c.name;
}

class ConversionFailureTest : public ConversionTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(ConversionFailureTest, EndsTheConversionAndQuits) {
    const FailCase& c = GetParam();
    app.rowCount = 3;
    row(2, OleVariant(1.0), OleVariant(100.0), textVariant("a"));
    row(3, OleVariant(1.0), OleVariant(101.0), textVariant("b"));
    app.failAt = c.failAt;
    writeFile(textFile, "header\n1\t2\t3\n");
    try {
        runConversion(host, automation, {sheetFile, textFile});
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(sheetFile.toStdString()), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(events.back(), "quit()");
    EXPECT_EQ(filesExist(), c.filesCreated);
    if (c.filesCreated) {
        EXPECT_EQ(dataFile(), backupFile());
        EXPECT_FALSE(dataFile().contains("000002,00,")) << "the text file is not converted after a failure";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ConversionFailureTest,
    ::testing::Values(FailCase{"workbooks", "WorkBooks", false, "açılamadı"},
                      FailCase{"refusedWorkbook", "Open", false, "açılamadı: hata: Open"},
                      FailCase{"worksheet", "worksheets", false, "hata: worksheets"},
                      FailCase{"usedRange", "UsedRange", true, "hata: UsedRange"},
                      FailCase{"rowCount", "count", true, "hata: count"},
                      FailCase{"cellRead", "cells(3,9)", true, "satır 3, sütun 9: hata: cells"}),
    [](const auto& p) { return std::string(p.param.name); });

// A cell of column 2 or 3 that is no whole number ends the conversion naming
// the row and column; the rows before it stay in both files.
struct BadCellCase {
    const char* name;
    int column;
    OleVariant value;
    const char* text; // as the message quotes it
};
void PrintTo(const BadCellCase& c, std::ostream* os) {
    *os << c.name;
}

class BadCellTest : public ConversionTest, public ::testing::WithParamInterface<BadCellCase> {};

TEST_P(BadCellTest, NamesFileRowAndColumnAndKeepsEarlierLines) {
    const BadCellCase& c = GetParam();
    app.rowCount = 5;
    row(2, OleVariant(1.0), OleVariant(100.0), textVariant("a"));
    row(3, OleVariant(1.0), OleVariant(101.0), textVariant("b"));
    row(4, OleVariant(1.0), OleVariant(102.0), textVariant("c"));
    row(5, OleVariant(1.0), OleVariant(103.0), textVariant("d"));
    app.cells[{4, c.column}] = c.value;
    writeFile(dir.filePath("data.txt"), "eski\r\n");
    writeFile(textFile, "h\n1\t2\t3\n");
    ConversionResult result;
    try {
        runConversion(host, automation, {sheetFile, textFile}, result);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        const std::string expected = sheetFile.toStdString() + " dönüştürülemedi: satır 4, sütun " +
                                     std::to_string(c.column) + ": '" + c.text + "'";
        EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << e.what();
    }
    EXPECT_EQ(dataFile(), "eski\r\n001,000100,01,a\r\n001,000101,01,b\r\n");
    EXPECT_EQ(backupFile(), "001,000100,01,a\r\n001,000101,01,b\r\n");
    EXPECT_TRUE(only({"cells(5"}).empty()) << "later rows are not read";
    EXPECT_EQ(events.back(), "quit()");
    EXPECT_EQ(result.sheet.outcome, ConversionStep::Failed);
    EXPECT_EQ(result.sheet.lines, 2u);
    EXPECT_EQ(result.text.outcome, ConversionStep::NotRun) << "the text file is not converted";
}

INSTANTIATE_TEST_SUITE_P(Cells, BadCellTest,
                         ::testing::Values(BadCellCase{"emptyTerminal", 2, OleVariant(), ""},
                                           BadCellCase{"emptyPerson", 3, OleVariant(), ""},
                                           BadCellCase{"letters", 3, textVariant("12a"), "12a"},
                                           BadCellCase{"fraction", 2, OleVariant(1.5), "1.5"},
                                           BadCellCase{"tooLarge", 3, OleVariant(3e9), "3000000000"},
                                           BadCellCase{"date", 2, OleVariant(OleDate{44260.0}),
                                                       "2021/03/05 00:00:00"}),
                         [](const auto& p) { return std::string(p.param.name); });

// A used range that starts below row 1 ends at its first row plus its count
// less one: the last rows are read, not dropped.
TEST_F(ConversionTest, UsedRangeBelowTheFirstRowIsReadToItsLastRow) {
    app.firstRow = 2; // row 1 holds nothing
    app.rowCount = 3; // rows 2 to 4
    row(2, OleVariant(1.0), OleVariant(100.0), textVariant("a"));
    row(3, OleVariant(1.0), OleVariant(101.0), textVariant("b"));
    row(4, OleVariant(1.0), OleVariant(102.0), textVariant("c"));
    const ConversionResult result = runConversion(host, automation, {sheetFile, QString()});
    EXPECT_EQ(dataFile(), "001,000100,01,a\r\n001,000101,01,b\r\n001,000102,01,c\r\n");
    EXPECT_EQ(result.sheet.outcome, ConversionStep::Converted);
    EXPECT_EQ(result.sheet.lines, 3u);
    EXPECT_TRUE(only({"cells(5"}).empty());
}

// A line end in the date-time text would split one record into two lines.
TEST_F(ConversionTest, LineEndInTheDateTimeTextEndsTheConversionAtThatCell) {
    for (const char* text : {"2021/03/05\r\n08:07:09", "a\nb", "a\r"}) {
        QFile::remove(dir.filePath("data.txt"));
        QFile::remove(dir.filePath("backup.txt"));
        app.rowCount = 3;
        row(2, OleVariant(1.0), OleVariant(100.0), textVariant("ok"));
        row(3, OleVariant(1.0), OleVariant(101.0), textVariant(text));
        try {
            runConversion(host, automation, {sheetFile, QString()});
            FAIL() << "no error";
        } catch (const ConversionError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(sheetFile.toStdString() + " dönüştürülemedi: satır 3, sütun 9: "),
                      std::string::npos)
                << what;
            EXPECT_NE(what.find("1 satır veri ve yedek dosyalarına yazıldı"), std::string::npos) << what;
        }
        EXPECT_EQ(dataFile(), "001,000100,01,ok\r\n");
        EXPECT_EQ(backupFile(), dataFile());
        EXPECT_EQ(host.log, std::vector<std::string>{"001,000100,01,ok"});
    }
}

// A stop asked for while a long input is converted ends it between two whole
// lines; what was converted stays, and the message says how much.
TEST_F(ConversionTest, StopEndsTheConversionBetweenLines) {
    QByteArray text = "header\n";
    for (int i = 0; i < 1000; ++i)
        text += "x\t1\t" + QByteArray::number(i) + "\t\t\t\tt\n";
    writeFile(textFile, text);
    int looks = 0;
    host.stopWhen = [&] { return ++looks > 1; }; // not before the first line
    try {
        runConversion(host, automation, {QString(), textFile});
        FAIL() << "no error";
    } catch (const Error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(textFile.toStdString() + " dönüştürülemedi: dönüştürme durduruldu"),
                  std::string::npos)
            << what;
        EXPECT_NE(what.find(" 256 satır"), std::string::npos) << what;
    }
    const QByteArray data = dataFile();
    EXPECT_EQ(data.count('\n'), 256);
    EXPECT_TRUE(data.endsWith("001,000255,00,t\r\n"));
    EXPECT_EQ(backupFile(), data);
    EXPECT_EQ(host.log.size(), 256u);

    // Asked for before the first line (a large workbook was opening): nothing.
    QFile::remove(dir.filePath("data.txt"));
    QFile::remove(dir.filePath("backup.txt"));
    host.stopWhen = nullptr;
    host.stopAsked = true;
    app.rowCount = 3;
    row(2, OleVariant(1.0), OleVariant(100.0), textVariant("a"));
    row(3, OleVariant(1.0), OleVariant(101.0), textVariant("b"));
    EXPECT_THROW(runConversion(host, automation, {sheetFile, textFile}), Error);
    EXPECT_EQ(dataFile(), "");
    EXPECT_EQ(backupFile(), "");
    EXPECT_TRUE(only({"cells"}).empty());
    EXPECT_EQ(events.back(), "quit()");
}

TEST_F(ConversionTest, MissingSpreadsheetApplicationWarnsAndStillConvertsTheText) {
    automation.missing = true;
    writeFile(textFile, "Sıra\tTerminal\tPersonel\r\n1\t7\t12\t\t\t\t2021/03/05,08:07:09\r\n");
    runConversion(host, automation, {sheetFile, textFile});
    EXPECT_EQ(host.warnings,
              (std::vector<std::string>{std::string(NoSpreadsheetCaption) + "|" + NoSpreadsheetText}));
    EXPECT_EQ(events, (std::vector<std::string>{"runTaken", "create(Excel.Application)", "warningBox",
                                                "filesOpen", "clearLog"}));
    EXPECT_EQ(dataFile(), "007,000012,00,2021/03/05,08:07:09\r\n");
    EXPECT_EQ(backupFile(), dataFile());
}

TEST_F(ConversionTest, BothInputsGoToTheFilesTheLogShowsTheTextOnly) {
    app.rowCount = 2;
    row(2, OleVariant(12.0), OleVariant(345.0), textVariant("s"));
    writeFile(textFile, "h\n1\t7\t12\t\t\t\tt\n\n");
    runConversion(host, automation, {sheetFile, textFile});
    EXPECT_EQ(dataFile(), "012,000345,12,s\r\n007,000012,00,t\r\n000,000000,00,\r\n");
    EXPECT_EQ(backupFile(), dataFile());
    EXPECT_EQ(host.log, (std::vector<std::string>{"007,000012,00,t", "000,000000,00,"}));
    EXPECT_EQ(
        only({"runTaken", "filesOpen", "clearLog", "quit"}),
        (std::vector<std::string>{"runTaken", "filesOpen", "clearLog", "quit()", "filesOpen", "clearLog"}));
}

// A spreadsheet that is the data or the backup file is refused alone: the text
// file is still converted, and the refusal (naming the spreadsheet) is what the
// conversion reports at its end; a failing text file reports both.
TEST_F(ConversionTest, ASpreadsheetThatIsARecordFileIsRefusedAloneAndTheTextStillConverts) {
    const QByteArray collected = "012,000345,12,2021/03/05,08:07:09\r\n";
    for (const char* name : {"data.txt", "backup.txt"}) {
        SCOPED_TRACE(name);
        events.clear();
        for (const char* f : {"data.txt", "backup.txt"})
            writeFile(dir.filePath(f), collected);
        writeFile(textFile, "h\n1\t7\t12\t\t\t\tt\n");
        ConversionResult result;
        try {
            runConversion(host, automation, {dir.filePath(name), textFile}, result);
            ADD_FAILURE() << "the refusal was not reported";
        } catch (const ConversionError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(dir.filePath(name) + " dönüştürülemedi"))
                << e.what();
        }
        EXPECT_TRUE(only({"create", "Open"}).empty()) << "the spreadsheet application was started";
        EXPECT_EQ(result.sheet.outcome, ConversionStep::Failed);
        EXPECT_EQ(result.text.outcome, ConversionStep::Converted);
        EXPECT_EQ(dataFile(), collected + "007,000012,00,t\r\n");
        EXPECT_EQ(backupFile(), dataFile());
    }

    writeFile(textFile, QByteArray("h\n1\t2\0\n", 7)); // a text file that is refused too
    try {
        runConversion(host, automation, {dir.filePath("data.txt"), textFile});
        ADD_FAILURE() << "nothing was reported";
    } catch (const Error& e) {
        const QString what = QString::fromUtf8(e.what());
        EXPECT_TRUE(what.contains(textFile)) << e.what();
        EXPECT_TRUE(what.contains(dir.filePath("data.txt") + " dönüştürülemedi")) << e.what();
    }
}

// Whether the text file exists is decided after the spreadsheet step: one that
// appears while the workbook is converted is converted too, one that is gone
// by then is skipped.
TEST_F(ConversionTest, TheTextFileIsLookedForAfterTheSpreadsheetStep) {
    app.rowCount = 2;
    row(2, OleVariant(12.0), OleVariant(345.0), textVariant("s"));
    app.onQuit = [&] { writeFile(textFile, "h\n1\t7\t12\t\t\t\tt\n"); };
    ConversionResult result;
    runConversion(host, automation, {sheetFile, textFile}, result);
    EXPECT_EQ(result.text.outcome, ConversionStep::Converted);
    EXPECT_EQ(dataFile(), "012,000345,12,s\r\n007,000012,00,t\r\n");

    app.onQuit = [&] { QFile::remove(textFile); };
    runConversion(host, automation, {sheetFile, textFile}, result);
    EXPECT_EQ(result.text.outcome, ConversionStep::NotPresent);
    EXPECT_EQ(dataFile(), "012,000345,12,s\r\n007,000012,00,t\r\n012,000345,12,s\r\n");
}

TEST_F(ConversionTest, NoInputFileMeansNothingHappens) {
    for (const ConversionInputs& in :
         {ConversionInputs{}, ConversionInputs{dir.filePath("yok.xlsx"), dir.filePath("yok.txt")},
          ConversionInputs{dir.path(), dir.path()}}) {
        host.log = {"kalır"};
        events.clear();
        runConversion(host, automation, in);
        EXPECT_EQ(events, std::vector<std::string>{"runTaken"}) << "nothing but the settings taken";
        EXPECT_TRUE(host.warnings.empty());
        EXPECT_EQ(host.log, std::vector<std::string>{"kalır"});
        EXPECT_FALSE(filesExist());
    }
}

TEST_F(ConversionTest, AnOutputFileThatCannotBeOpenedEndsTheConversionAfterQuit) {
    host.folder = dir.filePath("no-such-folder/");
    app.rowCount = 2;
    row(2, OleVariant(1.0), OleVariant(2.0), textVariant("t"));
    writeFile(textFile, "h\n1\t2\t3\n");
    EXPECT_THROW(runConversion(host, automation, {sheetFile, textFile}), IoError);
    EXPECT_EQ(events.back(), "quit()");
    EXPECT_TRUE(only({"cells", "clearLog"}).empty());
    EXPECT_FALSE(QFile::exists(dir.filePath("backup.txt")));
}

struct TextCase {
    const char* name;
    QByteArray text;
    QByteArray lines;
};
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class TextFileTest : public ConversionTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextFileTest, ConvertsEveryLineAfterTheFirst) {
    writeFile(textFile, GetParam().text);
    ConversionStep step;
    convertTextFile(host, textFile, step);
    EXPECT_EQ(step.outcome, ConversionStep::Converted);
    EXPECT_EQ(step.lines, static_cast<std::size_t>(GetParam().lines.count('\n')));
    EXPECT_EQ(dataFile(), GetParam().lines);
    EXPECT_EQ(backupFile(), GetParam().lines);
    EXPECT_EQ(only({"runTaken", "filesOpen", "clearLog"}),
              (std::vector<std::string>{"runTaken", "filesOpen", "clearLog"}));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextFileTest,
    ::testing::Values(TextCase{"empty", "", ""}, TextCase{"headerOnly", "a\tb\tc\r\n", ""},
                      TextCase{"example", "h\r\nx\t7\t12\ty\ty\ty\t2021/03/05,08:07:09\r\n",
                               "007,000012,00,2021/03/05,08:07:09\r\n"},
                      TextCase{"emptyLine", "h\r\n\r\n", "000,000000,00,\r\n"},
                      TextCase{"crOnly", "h\rx\t1\t2\rx\t3\t4", "001,000002,00,\r\n003,000004,00,\r\n"},
                      TextCase{"bytesCopied", "h\n\xff\t\xfe\t\xfd\t\t\t\t\xc3\n",
                               "00\xfe,00000\xfd,00,\xc3\r\n"}),
    [](const auto& p) { return std::string(p.param.name); });

// A text file that is no text of records is refused before either file is
// opened: the data file keeps what it had.
struct RefusedText {
    const char* name;
    QByteArray text;
    const char* reason;
};
void PrintTo(const RefusedText& c, std::ostream* os) {
    *os << c.name;
}

class RefusedTextTest : public ConversionTest, public ::testing::WithParamInterface<RefusedText> {};

TEST_P(RefusedTextTest, NamesTheFileAndWritesNothing) {
    writeFile(textFile, GetParam().text);
    writeFile(dir.filePath("data.txt"), "eski\r\n");
    InputLimits limits;
    limits.fileBytes = 4096;
    limits.lineBytes = 100;
    try {
        runConversion(host, automation, {QString(), textFile}, limits);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(textFile.toStdString(), 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find(GetParam().reason), std::string::npos) << e.what();
    }
    EXPECT_EQ(dataFile(), "eski\r\n");
    EXPECT_FALSE(QFile::exists(dir.filePath("backup.txt")));
    EXPECT_TRUE(only({"clearLog"}).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusedTextTest,
    ::testing::Values(RefusedText{"nulByte", QByteArray("h\n1\t2\t3\n4\t5\0\t6\n", 15), "3. satırda NUL"},
                      RefusedText{"longLine", "h\n" + QByteArray(101, 'x') + "\n", "2. satır çok uzun"},
                      RefusedText{"tooLarge", QByteArray(4097, '\n'), "çok büyük"}),
    [](const auto& p) { return std::string(p.param.name); });

// A data or backup path that names a device (or a FIFO, a folder) is refused
// before the input is read or the spreadsheet application started, naming the
// file and why: /dev/null would swallow every line.
TEST_F(ConversionTest, RecordFileThatIsNoFileIsRefusedBeforeAnythingIsRead) {
    writeFile(textFile, "h\n1\t7\t12\t\t\t\tt\n");
    const struct {
        bool backup;
        const char* file;
        const char* why;
    } cases[] = {
        {false, "null", "veri dosyası /dev/null: normal bir dosya değil (karakter aygıtı)"},
        {true, "zero", "yedek dosyası /dev/zero: normal bir dosya değil (karakter aygıtı)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        events.clear();
        (c.backup ? host.bfolder : host.folder) = "/dev/";
        (c.backup ? host.bfile : host.file) = c.file;
        for (const ConversionInputs& in : {ConversionInputs{sheetFile, {}}, ConversionInputs{{}, textFile}}) {
            ConversionResult result;
            try {
                runConversion(host, automation, in, result);
                ADD_FAILURE() << "converted";
            } catch (const IoError& e) {
                EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
            }
            EXPECT_EQ(result.sheet.lines + result.text.lines, 0u);
        }
        EXPECT_TRUE(only({"create", "clearLog"}).empty()) << "nothing started, nothing opened";
        EXPECT_FALSE(filesExist());
        host.folder = host.bfolder = dir.path() + "/";
        host.file = "data.txt";
        host.bfile = "backup.txt";
    }
}

// A conversion killed between the data file's and the backup file's write of a
// block leaves the backup file a block behind. The next conversion gives it
// the block as it opens the files, says so, and both files hold the same
// lines again.
TEST_F(ConversionTest, KillBetweenTheTwoWritesOfABlockIsMendedByTheNextConversion) {
    QByteArray big = "Sıra\tTerminal\tPersonel\tx\tx\tx\tZaman\n";
    for (int i = 0; i < 20000; ++i) // about three blocks
        big += "1\t7\t" + QByteArray::number(100000 + i) + "\t\t\t\t2021/03/05,08:07:09\n";
    writeFile(textFile, big);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        test::WriteFault kill("/backup.txt", test::WriteFault::Action::Kill, 2);
        ConversionStep step;
        convertTextFile(host, textFile, step);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const QByteArray data = dataFile();
    ASSERT_TRUE(data.startsWith(backupFile()));
    const auto behind = data.count('\n') - backupFile().count('\n');
    // A block behind: a full one, or on a busy machine the lines written before
    // the window was let repaint, which it looks at every 256 lines.
    ASSERT_GE(behind, 256) << "a block behind";

    writeFile(textFile, "h\n1\t8\t12\t\t\t\tt\n");
    ConversionStep step;
    convertTextFile(host, textFile, step);
    EXPECT_EQ(dataFile(), data + "008,000012,00,t\r\n");
    EXPECT_EQ(backupFile(), dataFile());
    ASSERT_EQ(host.warnings.size(), 1u);
    EXPECT_NE(host.warnings[0].find("Kayıt dosyaları onarıldı|yedek dosyası " +
                                    dir.filePath("backup.txt").toStdString() + ": eksik " +
                                    std::to_string(behind) + " satır veri dosyasından eklendi"),
              std::string::npos)
        << host.warnings[0];
}

} // namespace
} // namespace yoklama
