// The conversion against the real spreadsheet stand-in, loaded through the
// registry beside the executables, on the committed fixtures of tests/data.
#include "Book.h"
#include "Server.h"
#include "convert/Conversion.h"
#include "convert/VariantText.h"
#include "platform/Dispatch.h"
#include "platform/Errors.h"
#include "platform/RegionalSettings.h"
#include "qtpath/QtPath.h"
#include "support/FakeWindow.h"
#include "support/RecordingControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

namespace yoklama {
namespace {

using platform::OleVariant;

// YOKLAMA_TEST_DATA is joined to the literal by the preprocessor, so the build has to define it as
// a string literal without a trailing slash. The name is read as UTF-8.
QString fixture(const char* name) {
    return QStringLiteral(YOKLAMA_TEST_DATA "/convert/") + QString::fromUtf8(name);
}

// A file that cannot be opened reads as the text <missing>, not as empty bytes. A test that
// expects "" therefore also proves that the file was created. Two missing files would compare
// equal, which is why the tests check the content of the data file itself and do not rely on
// backup and data being the same.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The last line gets its line end too: "a" and "b" give a\r\nb\r\n, and an empty list gives no
// bytes.
QByteArray crlf(const std::vector<const char*>& lines) {
    QByteArray out;
    for (const char* l : lines)
        out += QByteArray(l) + "\r\n";
    return out;
}

// The host's log is compared with these: the same records as in the data file, but without line
// ends.
std::vector<std::string> strings(const std::vector<const char*>& lines) {
    return {lines.begin(), lines.end()};
}

// The member order matters: events is built first because controls takes it, and host takes both.
// GoogleTest makes a new object of this class for each test, so the folder, the log and the
// automation registry object are not shared between tests.
class SpreadsheetTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::vector<std::string> events;
    test::RecordingFactory controls{events};
    test::FakeWindow host{controls, events};
    platform::ControlHost automation; // the registry beside the executable

    // The folders are given with their trailing slash, and both outputs go to the same temporary
    // folder under different names. The fixed date pattern keeps the expected lines independent of
    // the locale of the computer that runs the tests; DateLocaleTest uses another host to check
    // that part.
    void SetUp() override {
        host.folder = dir.path() + "/";
        host.bfolder = dir.path() + "/";
        host.regional.datePattern = "%Y/%m/%d";
    }
    QString data() const { return dir.filePath("data.txt"); }
    QString backup() const { return dir.filePath("backup.txt"); }
    // Replaces what the file held. The destructor of f closes the file on return, so the bytes are
    // on their way to the system before the caller hands the returned path to a reader.
    QString write(const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return f.fileName();
    }
};

// The same first worksheet in every file kind; the second one is never read.
// Row 7's person number is a formula saved with the result 9 (it would compute
// 2): what was saved is what is read.
struct FormatCase {
    // The file name within the fixture folder, and the expected records without their line ends.
    const char* file;
    std::vector<const char*> lines;
};
// GoogleTest finds this overload through the namespace of the type and prints the file name in its
// reports. Without it a case would be shown as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.file;
}

// One record per sheet row from row 2 on, so index 0 is row 2 and index 5 is row 7. Padding widens
// a number but does not cut it: 12 gives 012 in the first field and 12 in the third, while 1234
// stays 1234 in both. A minus sign comes on top of the digits, as in -005 and -05. An empty last
// field keeps its comma. The vector must stand above the instantiation that copies it, since both
// are initialised at program start in file order.
const std::vector<const char*> SheetLines{"012,000345,12,2021/03/05,08:07:09",
                                          "007,000012,07,2021/03/05 08:07:09",
                                          "-005,000000,-05,44260.5",
                                          "1234,1234567,1234,Ağustos öğleden sonra",
                                          "003,004711,03,",
                                          "002,000009,02,1999/12/31 23:59:59"};

class FormatTest : public SpreadsheetTest, public ::testing::WithParamInterface<FormatCase> {};

// The null QString stands in the place of the text input, so this run has a worksheet as its one
// source. The bytes are checked in both files and the same lines again in the window's log. No
// warning may appear, since the application is registered here.
TEST_P(FormatTest, ConvertsTheFirstWorksheet) {
    runConversion(host, automation, {fixture(GetParam().file), QString()});
    EXPECT_EQ(readFile(data()), crlf(GetParam().lines));
    EXPECT_EQ(readFile(backup()), readFile(data()));
    EXPECT_EQ(host.log, strings(GetParam().lines));
    EXPECT_TRUE(host.warnings.empty());
}

// The three workbook kinds share one expectation because their date cells are formatted with the
// host's pattern. The csv lines differ in the second and last record, where the dashes of the
// saved text are kept: 2021-03-05 does not become 2021/03/05.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FormatTest,
    ::testing::Values(FormatCase{"records.xlsx", SheetLines}, FormatCase{"records.ods", SheetLines},
                      FormatCase{"records.xls", SheetLines},
                      // Text has no date cells: the dates stay the text they are.
                      FormatCase{"records.csv",
                                 {"012,000345,12,2021/03/05,08:07:09", "007,000012,07,2021-03-05 08:07:09",
                                  "-005,000000,-05,44260.5", "1234,1234567,1234,Ağustos öğleden sonra",
                                  "003,004711,03,", "002,000009,02,1999-12-31 23:59:59"}}),
    [](const auto& p) {
        // GoogleTest accepts letters, digits and underscores in a parameter name, so the dot has
        // to go: records.xlsx becomes records_xlsx. The extension stays in the name because it is
        // what tells these cases apart.
        std::string n = p.param.file;
        n[n.find('.')] = '_';
        return n;
    });

// Workbooks as other programs write them: a text kept in the cell itself
// rather than among the shared strings, and days counted from 1904. Every
// cell reaches its line as the application shows it; none is taken as empty,
// and no row is left out.
class WrittenElsewhereTest : public SpreadsheetTest, public ::testing::WithParamInterface<FormatCase> {};

// The comparison is made on std::string so that GoogleTest prints both sides as text when they
// differ.
TEST_P(WrittenElsewhereTest, EveryCellReachesItsLine) {
    runConversion(host, automation, {fixture(GetParam().file), QString()});
    EXPECT_EQ(readFile(data()).toStdString(), crlf(GetParam().lines).toStdString());
    EXPECT_EQ(readFile(backup()), readFile(data()));
}

INSTANTIATE_TEST_SUITE_P(
    Writers, WrittenElsewhereTest,
    ::testing::Values(FormatCase{"inline-strings.xlsx",
                                 {"012,000345,12,2021/03/05,08:07:09", "007,000012,07,x"}},
                      FormatCase{"date1904-records.xlsx", {"012,000345,12,2021/03/05 08:07:09"}}),
    [](const auto& p) {
        // Here the extension is dropped and the hyphens are removed: inline-strings.xlsx becomes
        // inlinestrings. The names stay unique because the stems differ.
        std::string n = p.param.file;
        n.erase(n.find('.'));
        n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
        return n;
    });

// An error value saved as a value (#N/A pasted as values) is no date and time:
// the conversion stops at its cell, as it does for a formula's error result,
// rather than writing the record with an empty field 4.
TEST_F(SpreadsheetTest, AnErrorValueStopsAtItsCellAsAFormulasErrorDoes) {
    // The exception is caught by hand because its message is examined. ADD_FAILURE, unlike FAIL,
    // does not leave the test, so the file checks below still run if nothing was thrown.
    try {
        runConversion(host, automation, {fixture("error-constant.xlsx"), QString()});
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("satır 3, sütun 9"), std::string::npos) << e.what();
    }
    // Row 2 was written before row 3 stopped the run, and its line stays in both files.
    EXPECT_EQ(readFile(data()).toStdString(), "001,000100,01,7\r\n");
    EXPECT_EQ(readFile(backup()), readFile(data()));
}

// A used range that starts at row 2 ends at row 4 although it counts 3 rows:
// every row reaches its line.
TEST_F(SpreadsheetTest, AUsedRangeBelowRowOneIsReadToItsLastRow) {
    // The last row is the first row plus the count less one: 2 + 3 - 1 = 4. Taking the count
    // itself as the last row would stop at row 3 and lose the line with t4.
    const ConversionResult result = runConversion(host, automation, {fixture("no-header.xlsx"), QString()});
    EXPECT_EQ(readFile(data()), "001,000100,01,t2\r\n001,000101,01,t3\r\n001,000102,01,t4\r\n");
    EXPECT_EQ(readFile(backup()), readFile(data()));
    EXPECT_EQ(result.sheet.lines, 3u);
}

// A carriage return kept as _x000D_ is one: it would split a record line, so
// the conversion stops at its cell; the other forms come out as the
// characters they stand for.
TEST_F(SpreadsheetTest, EscapedCharactersAreReadAsThemselves) {
    // Rows 2 and 3 convert and stay in both files, and row 4 stops the run. The message has to
    // name the line end as the reason, not just the place.
    try {
        runConversion(host, automation, {fixture("escapes.xlsx"), QString()});
        ADD_FAILURE() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_NE(std::string(e.what()).find("satır 4, sütun 9: metin bir satır sonu içeriyor"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(readFile(data()).toStdString(), "001,000100,01,a_x0041_b\r\n001,000101,01,xçy\r\n");
    EXPECT_EQ(readFile(backup()), readFile(data()));
}

// A date cell takes the computer's short date and long time formats.
struct LocaleCase {
    // The value given to LC_ALL, followed by the complete expected records of sheet rows 3 and 7,
    // without line ends.
    const char* locale;
    const char* row3;
    const char* row7;
};

// A host with the computer's own regional settings.
class EnvironmentHost final : public test::FakeWindow {
public:
    using FakeWindow::FakeWindow;

protected:
    // Takes the place of the fixed pattern that the fixture sets on its own host, so the date text
    // in these tests depends on the environment at the time of the call.
    std::shared_ptr<const platform::RegionalSettings> regionalSettings() override {
        return platform::makeRegionalSettings();
    }
};

// Uses a second window built on the same controls and event list. The inherited host is still set
// up, but here it just supplies the folders.
class DateLocaleTest : public SpreadsheetTest, public ::testing::WithParamInterface<LocaleCase> {
protected:
    EnvironmentHost environmentHost{controls, events};

    // The base SetUp has to run first, because the folders copied here are set there.
    void SetUp() override {
        SpreadsheetTest::SetUp();
        environmentHost.folder = host.folder;
        environmentHost.bfolder = host.bfolder;
        // The text is copied before setenv is called, because the pointer from getenv may no
        // longer be valid once the environment changes.
        if (const char* old = std::getenv("LC_ALL"))
            m_old = old;
        // Kept apart from the text so that TearDown can tell a variable that was unset from one
        // that was set to an empty string.
        m_had = std::getenv("LC_ALL") != nullptr;
        // Read when the conversion first asks for the settings.
        setenv("LC_ALL", GetParam().locale, 1);
    }
    // The environment belongs to the whole process, so the old state is put back for the tests
    // that follow. GoogleTest calls this after a failed assertion too.
    void TearDown() override {
        if (m_had)
            setenv("LC_ALL", m_old.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

private:
    std::string m_old;
    bool m_had = false;
};

TEST_P(DateLocaleTest, DateCellsFollowTheRegionalFormats) {
    // The csv file is left out because its dates are plain text and do not follow the locale.
    for (const char* file : {"records.xlsx", "records.ods", "records.xls"}) {
        // The conversion appends to an existing data file. Without the removal, index 1 and index
        // 5 would still show the first file's records on the later rounds, and those files would
        // go unchecked.
        QFile::remove(data());
        runConversion(environmentHost, automation, {fixture(file), QString()});
        // Splitting at \n leaves the \r at the end of each record, hence the "\r" in the
        // comparisons. Six records give seven pieces, the last one empty. The index is the sheet
        // row less two: row 3 is lines[1] and row 7 is lines[5], and the assertion on the size
        // guards both.
        const QList<QByteArray> lines = readFile(data()).split('\n');
        ASSERT_GE(lines.size(), 6) << file;
        EXPECT_EQ(lines[1], QByteArray(GetParam().row3) + "\r") << file;
        EXPECT_EQ(lines[5], QByteArray(GetParam().row7) + "\r") << file;
    }
}

// The same two moments in two notations: 5 March 2021 is 03/05/21 under C and 05-03-2021 under
// tr_TR. The test names leave out the .UTF-8 part, whose dot and hyphen GoogleTest does not
// accept.
INSTANTIATE_TEST_SUITE_P(Locales, DateLocaleTest,
                         ::testing::Values(LocaleCase{"C", "007,000012,07,03/05/21 08:07:09",
                                                      "002,000009,02,12/31/99 23:59:59"},
                                           LocaleCase{"tr_TR.UTF-8", "007,000012,07,05-03-2021 08:07:09",
                                                      "002,000009,02,31-12-1999 23:59:59"}),
                         [](const auto& p) { return std::string(p.param.locale[0] == 'C' ? "C" : "tr_TR"); });

TEST_F(SpreadsheetTest, WithoutTheApplicationRegisteredTheTextIsStillConverted) {
    // The registry of this computer without its "Excel.Application" line.
    QByteArray registry;
    // Starts from the default registry file and drops just the lines of the application, so
    // whatever else is registered stays available to the conversion.
    for (const QByteArray& line : readFile(toQString(platform::ControlHost::defaultRegistry())).split('\n')) {
        if (!line.startsWith("Excel.Application"))
            registry += line + "\n";
    }
    // Stops the test if the registry was not read. readFile would then have given <missing>, and
    // the application would be absent for the wrong reason.
    ASSERT_TRUE(registry.contains("{2894E36D"));
    platform::ControlHost withoutSpreadsheet(toPath(write("controls.reg", registry)));
    // After the header comes one tab-separated record with 7 in its second field, 12 in its third
    // and the date text in its seventh, three empty fields lying between. It comes out as 007,
    // 000012, 00 and the date unchanged.
    const QString text =
        write("kayitlar.txt", "Sıra\tTerminal\tPersonel\r\n1\t7\t12\t\t\t\t2021/03/05,08:07:09\r\n");

    // Both inputs are given. The workbook cannot be opened without the application, which costs
    // exactly one warning, recorded as caption, bar and text; the text input is converted all the
    // same.
    runConversion(host, withoutSpreadsheet, {fixture("records.xlsx"), text});
    EXPECT_EQ(host.warnings,
              std::vector<std::string>{std::string(NoSpreadsheetCaption) + "|" + NoSpreadsheetText});
    EXPECT_EQ(readFile(data()), "007,000012,00,2021/03/05,08:07:09\r\n");
    EXPECT_EQ(readFile(backup()), readFile(data()));
}

TEST_F(SpreadsheetTest, ABadCellNamesFileRowAndColumnAndEarlierLinesStay) {
    // The old line shows what happens to existing output: the new records are appended after it in
    // the data file, while the backup file, which did not exist, holds the new records alone.
    write("data.txt", "eski satır\r\n");
    // A text input with one record. No line of it may appear in the files, since the bad cell ends
    // the run before the text is reached.
    const QString text = write("kayitlar.txt", "h\n1\t2\t3\n");
    try {
        runConversion(host, automation, {fixture("bad-cell.xlsx"), text});
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        // The whole message is compared. The count of 2 in it stands for rows 2 and 3, the records
        // written before row 4 failed, and it has to agree with the files checked below.
        EXPECT_EQ(std::string(e.what()),
                  fixture("bad-cell.xlsx").toStdString() +
                      " dönüştürülemedi: satır 4, sütun 3: '12a' geçerli bir tamsayı değil (" +
                      fixture("bad-cell.xlsx").toStdString() +
                      " dosyasından 2 satır veri ve yedek dosyalarına yazıldı)");
    }
    EXPECT_EQ(readFile(data()), "eski satır\r\n001,000100,01,a\r\n001,000101,01,b\r\n");
    EXPECT_EQ(readFile(backup()), "001,000100,01,a\r\n001,000101,01,b\r\n");
}

// A path as the settings file may hold it, relative to the current folder: the
// program and the spreadsheet application resolve it alike.
TEST_F(SpreadsheetTest, ARelativePathIsTheCurrentFoldersFile) {
    // The fixture is copied before the current folder changes, so that the input exists under a
    // bare name in the temporary folder.
    write("kayitlar.xlsx", readFile(fixture("records.xlsx")));
    // The current folder belongs to the whole process, so it is kept here and put back after the
    // conversion.
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    host.folder = "./";
    host.bfolder = "./";
    runConversion(host, automation, {"kayitlar.xlsx", QString()});
    QDir::setCurrent(old);
    // Six line ends for the six records of the first worksheet, counted without comparing their
    // text, which FormatTest does.
    EXPECT_EQ(readFile(data()).count("\r\n"), 6);
    EXPECT_EQ(readFile(backup()), readFile(data()));
}

TEST_F(SpreadsheetTest, AHeaderOnlySheetCreatesTheFilesAndClearsTheLog) {
    // A line left from an earlier conversion, there to be cleared. The log has to end up empty
    // although no record was written to replace it.
    host.log = {"önceki"};
    runConversion(host, automation, {fixture("header-only.xlsx"), QString()});
    EXPECT_EQ(readFile(data()), "");
    EXPECT_EQ(readFile(backup()), "");
    EXPECT_TRUE(host.log.empty());
}

// An input the application refuses ends the conversion before any file is
// opened: the data file keeps what it had, the backup file is not created, and
// the message names the input and says why.
struct RefusedCase {
    // Becomes the last part of the test's name, so it may hold just letters, digits and
    // underscores and must be unique in the list.
    const char* name;
    const char* file; // written into the temporary folder
    // A function and not the bytes themselves, so that fixtures are read when the test runs and
    // not while the parameter list is built at program start.
    std::function<QByteArray()> bytes;
    // A part of the message that tells the causes of refusal apart.
    const char* reason;
};
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

// The standard fixes the sequence of mt19937 for a given seed, so these bytes are the same on
// every run and a failure can be repeated. The cast keeps the low eight bits of each number.
QByteArray noise(int n, unsigned seed) {
    std::mt19937 rng(seed);
    QByteArray b(n, '\0');
    for (char& c : b)
        c = static_cast<char>(rng());
    return b;
}

// records.xlsx with every central directory entry claiming 1.5 GB unpacked.
QByteArray claimsHuge() {
    // PK\x01\x02 opens a central directory entry of a zip archive, and bytes 24 to 27 of the entry
    // hold the unpacked size, lowest byte first. Setting them to 00 00 00 60 gives 0x60000000,
    // which is 1,610,612,736. The packed data is left alone, so the claim is the sole difference.
    // The search goes on past the signature just found and ends when indexOf gives -1.
    QByteArray b = readFile(fixture("records.xlsx"));
    for (qsizetype at = b.indexOf("PK\x01\x02"); at >= 0; at = b.indexOf("PK\x01\x02", at + 4)) {
        b[at + 24] = '\0';
        b[at + 25] = '\0';
        b[at + 26] = '\0';
        b[at + 27] = '\x60';
    }
    return b;
}

// Works on its own copy of the bytes and returns it. The position must lie within them.
QByteArray withByte(QByteArray b, qsizetype at, char c) {
    b[at] = c;
    return b;
}

class RefusedTest : public SpreadsheetTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedTest, CreatesNoFileAndSaysWhy) {
    const RefusedCase& c = GetParam();
    // The input is written under the case's own file name, because the extension is part of what
    // is tested: the reasons differ by file kind.
    const QString input = write(c.file, c.bytes());
    write("data.txt", "eski\r\n");
    // A second, ordinary input. Since the workbook is refused first, no record of it may reach the
    // data file.
    const QString text = write("kayitlar.txt", "h\n1\t2\t3\n");
    try {
        runConversion(host, automation, {input, text});
        FAIL() << "no error";
    } catch (const Error& e) {
        const std::string what = e.what();
        // rfind with position 0 tries a match at the very start and nowhere else, so a result of 0
        // means that the message begins with the path and the words after it.
        EXPECT_EQ(what.rfind(input.toStdString() + " açılamadı: ", 0), 0u) << what;
        EXPECT_NE(what.find(c.reason), std::string::npos) << what;
    }
    EXPECT_EQ(readFile(data()), "eski\r\n");
    EXPECT_FALSE(QFile::exists(backup()));
}

// Some cases differ by one detail. Random bytes alone fail at the unknown header, but the same
// kind of noise behind PK\x03\x04 passes for a zip archive and fails as a broken one. The csv with
// a NUL gives its length of 10, because a QByteArray made from a plain literal would end at the
// NUL. In the unclosed quote, the doubled "" stands for a quote character within the field, so the
// field is still open at the end of the file.
INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusedTest,
    ::testing::Values(
        RefusedCase{"truncatedXlsx", "kesik.xlsx",
                    [] { return readFile(fixture("records.xlsx")).first(1500); }, "zip arşivi bozuk"},
        RefusedCase{"garbageXlsx", "rastgele.xlsx", [] { return noise(3000, 1); }, "başlığı tanınmadı"},
        RefusedCase{"garbageAfterZipMagic", "rastgele2.xlsx", [] { return "PK\x03\x04" + noise(3000, 2); },
                    "zip arşivi bozuk"},
        RefusedCase{"brokenXmlPart", "bozuk.xlsx", [] { return readFile(fixture("broken-part.xlsx")); },
                    "xl/worksheets/sheet1.xml bölümü bozuk"},
        RefusedCase{"missingPart", "eksik.xlsx", [] { return readFile(fixture("missing-part.xlsx")); },
                    "xl/worksheets/sheet1.xml bölümü eksik"},
        RefusedCase{"cutInsideTheDeclaration", "bildirim.xlsx",
                    [] { return readFile(fixture("cut-declaration.xlsx")); },
                    "[Content_Types].xml bölümü bozuk"},
        RefusedCase{"claimsToUnpackHuge", "bomba.xlsx", claimsHuge, "çok büyük"},
        RefusedCase{"truncatedOds", "kesik.ods", [] { return readFile(fixture("records.ods")).first(700); },
                    "zip arşivi bozuk"},
        RefusedCase{"xlsWrongHeader", "baslik.xls",
                    [] { return withByte(readFile(fixture("records.xls")), 0, 'X'); },
                    "bir xls dosyası değil"},
        RefusedCase{"xlsDamagedAllocationTable", "fat.xls",
                    [] {
                        QByteArray b = readFile(fixture("records.xls"));
                        // The first 512 bytes are the header and stay intact, so the file is still
                        // recognised. The next 512 are overwritten with the same number of bytes,
                        // which leaves the rest at its old offsets.
                        b.replace(512, 512, QByteArray(512, '\x7f'));
                        return b;
                    },
                    "Excel 97-2003 dosyası okunamadı"},
        RefusedCase{"truncatedXls", "kesik.xls", [] { return readFile(fixture("records.xls")).first(1000); },
                    "Excel 97-2003 dosyası okunamadı"},
        RefusedCase{"csvWithNul", "nul.csv", [] { return QByteArray("a,b\n1,\0,2\n", 10); },
                    "2. satırda NUL"},
        RefusedCase{"csvVeryLongLine", "uzun.csv", [] { return "a,b\n1," + QByteArray(70000, '7') + "\n"; },
                    "2. satır çok uzun"},
        RefusedCase{"csvUnclosedQuote", "tirnak.csv", [] { return QByteArray("a,b\n1,\"x\"\"y\n"); },
                    "virgülle ayrılmış metin bozuk"},
        RefusedCase{"unknownKind", "kayitlar.dat", [] { return QByteArray("a,b\n1,2\n"); },
                    "biçimi tanınmadı"}),
    [](const auto& p) { return std::string(p.param.name); });

// A file that makes the .xls reader misbehave (found by fuzzing) ends in an
// error, whatever it does to the process that reads it.
TEST_F(SpreadsheetTest, AnXlsThatUpsetsItsReaderEndsInAnError) {
    // Read straight from the fixtures, since nothing is written beside it.
    const QString input = fixture("fuzz-string-overread.xls");
    try {
        runConversion(host, automation, {input, QString()});
        FAIL() << "no error";
    } catch (const DispatchError& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.rfind(input.toStdString() + " açılamadı: ", 0), 0u) << what;
        // Two endings are accepted: the reader reports the file as unreadable, or the process that
        // reads it fails and that is reported instead. Which of them comes may depend on the
        // memory the reader runs into.
        EXPECT_TRUE(what.find("Excel 97-2003 dosyası okunamadı") != std::string::npos ||
                    what.find("okuyan süreç") != std::string::npos)
            << what;
    }
    EXPECT_FALSE(QFile::exists(data()));
    EXPECT_FALSE(QFile::exists(backup()));
}

TEST_F(SpreadsheetTest, AHugeInputIsRefusedUnread) {
    // Sparse: no disk is used for it.
    const QString input = dir.filePath("buyuk.csv");
    QFile f(input);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 300 << 20 is 314,572,800 bytes, or 300 MiB. Growing the file by resize writes no data, and
    // closing it before the conversion leaves a file of full size for the reader to look at.
    ASSERT_TRUE(f.resize(300ll << 20));
    f.close();
    try {
        runConversion(host, automation, {input, QString()});
        FAIL() << "no error";
    } catch (const DispatchError& e) {
        EXPECT_NE(std::string(e.what()).find("çok büyük"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(QFile::exists(data()));
}

// The stand-in itself, called the way a client of the application would.
class StandinTest : public SpreadsheetTest {
protected:
    // The kinds of call a client can make. The combined one leaves it open whether the member is a
    // method or a property; the other two are strict, and RefusesWhatItDoesNotServe checks that
    // the wrong one is rejected.
    static constexpr auto EitherKind = platform::InvokeKind::MethodOrPropertyGet;
    static constexpr auto Method = platform::InvokeKind::Method;
    static constexpr auto Property = platform::InvokeKind::PropertyGet;

    // The lower-case name reaches the entry registered as Excel.Application, so names are matched
    // without regard to case. The base class is built first, so automation exists by now, and app
    // is destroyed before it.
    std::unique_ptr<platform::AutomationObject> app = automation.createAutomation("excel.application");

    // Calls a member that has to return an object. The returned shared pointer is a copy, which
    // keeps the object alive after the variant v is gone. Any other kind of result is reported
    // under the member's name.
    std::shared_ptr<platform::AutomationObject> object(platform::AutomationObject& o, const char* member,
                                                       std::vector<OleVariant> args = {},
                                                       platform::InvokeKind kind = EitherKind) {
        OleVariant v = o.call(member, kind, args);
        auto p = v.get<std::shared_ptr<platform::AutomationObject>>();
        EXPECT_TRUE(p != nullptr && *p) << member;
        return p ? *p : nullptr;
    }
    std::shared_ptr<platform::AutomationObject> sheet(const char* file, std::int32_t n = 1) {
        return sheetOf(fixture(file), n);
    }
    // Goes from the application through the workbooks and the opened book to the n-th worksheet,
    // counted from 1. The book handles are released on return, and the tests go on reading from
    // the sheet alone. The odd capitals in the member names are deliberate coverage of lookup
    // without regard to case.
    std::shared_ptr<platform::AutomationObject> sheetOf(const QString& path, std::int32_t n = 1) {
        auto books = object(*app, "WORKBOOKS");
        auto book = object(*books, "open", {textVariant(path.toStdString())}, Method);
        return object(*book, "Worksheets", {OleVariant(n)}, Property);
    }
    // A member of the used range that gives a number: "Row", "Column", or the
    // "Count" of its "Rows" or "Columns".
    std::int32_t usedRange(platform::AutomationObject& s, const char* member) {
        // Rows and Columns are objects whose Count is asked for, while Row and Column are numbers
        // in themselves. A count is not a last index: the last row is Row + Rows - 1.
        auto range = object(s, "UsedRange");
        const std::string m = member;
        if (m == "Rows" || m == "Columns")
            return platform::toInt32(object(*range, member)->call("Count", EitherKind, {}));
        return platform::toInt32(range->call(member, EitherKind, {}));
    }
    // A comma-separated file of `rows` record rows under a header: the row
    // number, a text and a half, each row's own.
    QString writeLongCsv(const char* name, int rows) {
        // Record i stands in sheet row i + 1; the third one reads 3,t3,1.5. QByteArray::number
        // keeps six significant digits by default, which is enough for 29999.5 in a file of 60,000
        // rows but would round the halves from 100000.5 on.
        QByteArray csv = "Sıra,Metin,Yarım\n";
        for (int i = 1; i <= rows; ++i)
            csv += QByteArray::number(i) + ",t" + QByteArray::number(i) + "," + QByteArray::number(i * 0.5) +
                   "\n";
        return write(name, csv);
    }
    // A text cell's value; "<kind>" for any other kind.
    std::string text(platform::AutomationObject& s, std::int32_t r, std::int32_t c) {
        // For another kind the index of the variant's alternative is put in angle brackets, so
        // that the comparison fails and the report shows what was found.
        const OleVariant v = cell(s, r, c);
        const std::string* t = v.get<std::string>();
        return t != nullptr ? *t : "<" + std::to_string(v.value().index()) + ">";
    }
    OleVariant cell(platform::AutomationObject& s, std::int32_t r, std::int32_t c) {
        std::vector<OleVariant> args{OleVariant(r), OleVariant(c)};
        return s.call("Cells", Property, args);
    }
    // A number cell's value; NaN for any other kind.
    double number(platform::AutomationObject& s, std::int32_t r, std::int32_t c) {
        // NaN is unequal to everything, itself included, so the caller's own comparison fails as
        // well and no wrong kind can pass for a number.
        const OleVariant v = cell(s, r, c);
        const double* d = v.get<double>();
        EXPECT_NE(d, nullptr) << "(" << r << "," << c << ") is " << variantText(v, host.regional);
        return d != nullptr ? *d : std::nan("");
    }
};

TEST_F(StandinTest, CellsComeAsTheirKind) {
    auto s = sheet("records.xlsx");
    EXPECT_EQ(number(*s, 2, 2), 12.0);
    EXPECT_EQ(variantText(cell(*s, 2, 9), host.regional), "2021/03/05,08:07:09");
    // 44260 is 5 March 2021 counted in days from 30 December 1899, and 08:07:09 is 8 * 3600 + 7 *
    // 60 + 9 = 29229 seconds of 86400. The tolerance of 1e-9 days is less than a tenth of a
    // millisecond.
    EXPECT_NEAR(cell(*s, 3, 9).get<platform::OleDate>()->days, 44260.0 + 29229.0 / 86400.0, 1e-9);
    EXPECT_TRUE(cell(*s, 6, 9).isEmpty());
    // A place far outside the used range, but within the limits of a sheet, is empty and not an
    // error.
    EXPECT_TRUE(cell(*s, 100000, 200).isEmpty());
    EXPECT_EQ(variantText(cell(*s, 1, 1), host.regional), "Sıra");
    auto rows = object(*object(*s, "usedrange"), "Rows");
    // The header and six records.
    EXPECT_EQ(platform::toInt32(rows->call("COUNT", EitherKind, {})), 7);
}

// The used range starts at the first row and column that hold a cell, in every
// kind of file, and an empty sheet's is A1 alone, as the application's own.
struct UsedRangeCase {
    const char* file;
    // False for csv, which has no second worksheet to look at.
    bool hasEmptySheet;
};
void PrintTo(const UsedRangeCase& c, std::ostream* os) {
    *os << c.file;
}

class UsedRangeTest : public StandinTest, public ::testing::WithParamInterface<UsedRangeCase> {};

TEST_P(UsedRangeTest, BeginsAtTheFirstRowAndColumnThatHoldACell) {
    // Places are still counted from A1, not from the corner of the used range: the header's
    // Terminal is at row 3, column 2, and the first record's number at row 4. The ends follow from
    // start and count, 3 + 4 - 1 = 6 and 2 + 8 - 1 = 9, which is column I.
    auto s = sheet(GetParam().file);
    EXPECT_EQ(usedRange(*s, "Row"), 3);
    EXPECT_EQ(usedRange(*s, "Column"), 2);
    EXPECT_EQ(usedRange(*s, "Rows"), 4) << "rows 3 to 6";
    EXPECT_EQ(usedRange(*s, "Columns"), 8) << "columns B to I";
    EXPECT_EQ(text(*s, 3, 2), "Terminal");
    EXPECT_EQ(number(*s, 4, 2), 12.0);
    EXPECT_EQ(number(*s, 6, 3), 4711.0);
    EXPECT_TRUE(cell(*s, 1, 1).isEmpty());
    EXPECT_TRUE(cell(*s, 4, 1).isEmpty());
    if (!GetParam().hasEmptySheet)
        return;
    auto empty = sheet(GetParam().file, 2);
    // Start and size are both 1, so a client that computes the last row as 1 + 1 - 1 gets row 1
    // and not 0.
    for (const char* member : {"Row", "Column", "Rows", "Columns"})
        EXPECT_EQ(usedRange(*empty, member), 1) << member;
    EXPECT_TRUE(cell(*empty, 1, 1).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, UsedRangeTest,
                         ::testing::Values(UsedRangeCase{"offset.xlsx", true},
                                           UsedRangeCase{"offset.ods", true},
                                           UsedRangeCase{"offset.xls", true},
                                           UsedRangeCase{"offset.csv", false}),
                         [](const auto& p) {
                             std::string n = p.param.file;
                             n[n.find('.')] = '_';
                             return n;
                         });

TEST_F(StandinTest, AnXlsxGivesEveryKindOfCell) {
    auto s = sheet("cell-kinds.xlsx");
    EXPECT_EQ(text(*s, 1, 1), "Satır 1") << "inline text";
    EXPECT_EQ(text(*s, 1, 2), "Kayıt") << "inline runs, without the phonetic hint";
    EXPECT_EQ(text(*s, 1, 3), "metin") << "a formula's saved text";
    EXPECT_EQ(cell(*s, 1, 4).get<platform::VariantBool>() != nullptr, true);
    EXPECT_EQ(*cell(*s, 1, 4).get<platform::VariantBool>(), platform::VariantTrue);
    try {
        // The error shows when the cell is read. The range around it is usable, as the reads after
        // this one show.
        cell(*s, 1, 5);
        ADD_FAILURE() << "an error value was read as a value";
    } catch (const DispatchError& e) {
        EXPECT_EQ(std::string(e.what()), "hücrede hata değeri var: #DIV/0!");
    }
    const OleVariant iso = cell(*s, 1, 6);
    // An assertion and not an expectation, because the next line uses the pointer.
    ASSERT_NE(iso.get<platform::OleDate>(), nullptr) << "an ISO 8601 date";
    EXPECT_NEAR(iso.get<platform::OleDate>()->days, 44260.0 + 29229.0 / 86400.0, 1e-9);
    EXPECT_TRUE(cell(*s, 1, 7).isEmpty()) << "a formula saved without a result";
    EXPECT_EQ(number(*s, 2, 1), 1500.0) << "a cell without an address, in a row without a number";
    EXPECT_EQ(text(*s, 2, 2), "A & B");
    ASSERT_NE(cell(*s, 2, 4).get<platform::OleDate>(), nullptr) << "a built-in date format";
    // Compared exactly, since noon is the fraction .5, which a double holds without rounding.
    EXPECT_EQ(cell(*s, 2, 4).get<platform::OleDate>()->days, 44260.5);
    EXPECT_EQ(number(*s, 2, 5), 7.0) << "a format that does not exist shows a number";
    EXPECT_EQ(text(*s, 3, 2), "  boşluklu  ") << "a row given after the next one";
    EXPECT_EQ(number(*s, 4, 3), 2.0) << "of a place given twice, the last";
    EXPECT_TRUE(cell(*s, 6, 1).isEmpty());
    // Row 6 has a cell with a format but no content. It does not stretch the range, which ends at
    // row 4.
    EXPECT_EQ(usedRange(*s, "Rows"), 4) << "a format alone holds nothing";
    EXPECT_EQ(usedRange(*s, "Columns"), 6);

    auto prefixed = sheet("cell-kinds.xlsx", 2);
    EXPECT_EQ(variantText(prefixed->call("Name", Property, {}), host.regional), "Önekli & Diğer");
    EXPECT_EQ(number(*prefixed, 1, 2), 5.0);
    EXPECT_EQ(text(*prefixed, 1, 3), "Zengin");
}

TEST_F(StandinTest, TheNineteenFourDateSystemCountsFromItsOwnDayZero) {
    auto s = sheet("date1904.xlsx");
    // Gives NaN when the cell is not a date, so a wrong kind fails the comparisons below instead
    // of going through a null pointer.
    const auto days = [&](std::int32_t r) {
        const OleVariant v = cell(*s, r, 1);
        return v.get<platform::OleDate>() != nullptr ? v.get<platform::OleDate>()->days : std::nan("");
    };
    // 1 January 1904 is day 1462 counted from 30 December 1899. That offset is added to serial
    // numbers saved in the 1904 system: 44260.5 comes out as 45722.5. An ISO 8601 text names its
    // calendar day directly, so row 3 gets no offset.
    EXPECT_EQ(days(1), 1462.0) << "1904-01-01";
    EXPECT_EQ(days(2), 44260.5 + 1462.0);
    EXPECT_EQ(days(3), 44260.5) << "an ISO 8601 date is the same in either system";
}

TEST_F(StandinTest, TheSecondWorksheetIsThere) {
    auto s = sheet("records.ods", 2);
    EXPECT_EQ(number(*s, 2, 2), 99.0);
    EXPECT_EQ(variantText(s->call("Name", Property, {}), host.regional), "Diğer");
}

TEST_F(StandinTest, RefusesWhatItDoesNotServe) {
    auto s = sheet("records.xlsx");
    // Rows start at 1, and 16384 is the last column of a sheet, so 0 and 16385 are the first
    // values beyond each limit.
    EXPECT_THROW(cell(*s, 0, 1), DispatchError);
    EXPECT_THROW(cell(*s, 1, 16385), DispatchError);
    EXPECT_THROW(s->call("Cells", Property, {}), DispatchError) << "argument count";
    EXPECT_THROW(s->call("Evaluate", EitherKind, {}), DispatchError) << "unknown member";
    auto books = object(*app, "Workbooks");
    std::vector<OleVariant> path{textVariant(fixture("records.xlsx").toStdString())};
    // The same argument succeeds further down when Open is called as a method, so it is the kind
    // of call that is refused here and not the path.
    EXPECT_THROW(books->call("Open", Property, path), DispatchError) << "a method read as a property";
    std::vector<OleVariant> at{OleVariant(std::int32_t{2}), OleVariant(std::int32_t{2})};
    EXPECT_THROW(s->call("Cells", Method, at), DispatchError) << "a property run as a method";
    // The refused Quit must also have no effect: the Open that follows depends on an application
    // that still answers.
    EXPECT_THROW(app->call("Quit", Property, {}), DispatchError) << "a method read as a property";
    auto book = object(*books, "Open", path, Method);
    std::vector<OleVariant> third{OleVariant(std::int32_t{3})};
    EXPECT_THROW(book->call("Worksheets", Property, third), DispatchError);
    std::vector<OleVariant> notText{OleVariant(std::int32_t{5})};
    EXPECT_THROW(books->call("Open", Method, notText), DispatchError);
    EXPECT_THROW(automation.createAutomation("Word.Application"), DispatchError) << "not registered";
}

// The workbook servers this process started.
std::vector<pid_t> servers() {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        // Not all entries of /proc are processes, and a process may end between the listing and
        // this read. Both cases give no line and are passed over.
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // "pid (name) state ppid ..."; the kernel keeps 15 characters of a name.
        const auto open = line.find('(');
        // The last closing bracket is taken because a process name may itself contain one.
        const auto close = line.rfind(')');
        // After the bracket come a space, the state letter and another space, so the parent's
        // number starts at close + 4. In "4321 (name) S 1200 ..." that is the 1 of 1200. atol
        // stops at the following space, and on the whole line it reads 4321.
        if (open == std::string::npos || close == std::string::npos || close + 4 > line.size())
            continue;
        const std::string name = line.substr(open + 1, close - open - 1);
        const pid_t parent = static_cast<pid_t>(std::atol(line.c_str() + close + 4));
        // The name is compared in its shortened form of 15 characters. The test on the parent
        // keeps out servers of other test programs that run at the same time.
        if (parent == ::getpid() && name == "yoklama-sheet-s")
            found.push_back(static_cast<pid_t>(std::atol(line.c_str())));
    }
    return found;
}

TEST_F(StandinTest, AWorkbookIsReadInAServerThatHoldsNothingElseAndEndsWithQuit) {
    // A file of this process, open without close-on-exec as a careless one
    // might be: the server must not hold it (a data file's lock would stay).
    const std::string mine = dir.filePath("data.txt").toStdString();
    // Without O_CLOEXEC the descriptor would pass into a started program unless the code that
    // starts it takes care. It has to be open while the sheet is opened, since that is when the
    // server starts.
    const int fd = ::open(mine.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    auto s = sheet("records.xlsx");
    ::close(fd);
    const std::vector<pid_t> pids = servers();
    ASSERT_EQ(pids.size(), 1u);
    std::vector<std::string> held;
    // The entries are links to what the server has open, so the data file would show up under its
    // own path.
    for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pids[0]) + "/fd"))
        held.push_back(std::filesystem::read_symlink(e.path()).string());
    EXPECT_EQ(std::count(held.begin(), held.end(), mine), 0);
    EXPECT_LE(held.size(), 3u) << "standard input and output (the socket) and standard error";

    app->call("Quit", Method, {});
    // Checked straight after Quit, so the call must not return before the server has ended and
    // been waited for.
    EXPECT_TRUE(servers().empty());
}

TEST_F(StandinTest, AServerThatDiesEndsTheReadWithAClearError) {
    auto s = sheet("records.xlsx");
    const std::vector<pid_t> pids = servers();
    ASSERT_EQ(pids.size(), 1u);
    ::kill(pids[0], SIGKILL);
    try {
        // No cell was read before the kill, so this one has to be asked of the dead server. Signal
        // 9 in the message is SIGKILL.
        cell(*s, 2, 2);
        FAIL() << "no error";
    } catch (const DispatchError& e) {
        EXPECT_NE(std::string(e.what()).find("çöktü (sinyal 9)"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(servers().empty()) << "the dead server is waited for";
    // The failure is lasting: a later read reports an error too and does not start another server.
    EXPECT_THROW(cell(*s, 2, 3), DispatchError);
}

TEST_F(StandinTest, ASheetOfManyBlocksIsReadWholeInAnyOrder) {
    constexpr int Rows = 60'000; // about 3 MB of cells: several blocks
    auto s = sheetOf(writeLongCsv("uzun.csv", Rows));
    // One more than the records, for the header.
    ASSERT_EQ(usedRange(*s, "Rows"), Rows + 1);
    int wrong = 0;
    // Row r holds record r - 1, so row 2 must give 1, t1 and 0.5, with nothing in the fourth
    // column. The halves are exact in a double and can be compared with !=. The count goes on
    // after five reports, so a broken reader does not flood the output with thousands of lines.
    const auto check = [&](std::int32_t r) {
        const int i = r - 1;
        if (number(*s, r, 1) != i || text(*s, r, 2) != "t" + std::to_string(i) ||
            number(*s, r, 3) != i * 0.5 || !cell(*s, r, 4).isEmpty()) {
            if (++wrong <= 5)
                ADD_FAILURE() << "row " << r;
        }
    };
    for (std::int32_t r = 2; r <= Rows + 1; ++r)
        check(r);
    // Goes backwards in long steps, 60001, 50028, 40055 and so on down to 163, so that blocks
    // already left have to be found again.
    for (std::int32_t r = Rows + 1; r >= 2; r -= 9973)
        check(r);
    // Jumps between the middle, the start and the end.
    for (std::int32_t r : {Rows / 2, 2, Rows + 1, 3, Rows / 3})
        check(r);
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(cell(*s, Rows + 2, 1).isEmpty());
}

// Columns 1 to 300 of three rows, each row more than a block: even columns a
// long text (one of ten), odd ones a number.
TEST_F(StandinTest, RowsWiderThanABlockAreReadWholeInAnyOrder) {
    // The content follows from the place. Row 1, column 2 gives k = 3, so 7999 times d and then
    // the digit 3, 8000 characters in all; row 2, column 3 gives the number 2003. A cell delivered
    // at a neighbouring place would therefore be noticed.
    auto s = sheet("wide-rows.xlsx");
    ASSERT_EQ(usedRange(*s, "Columns"), 300);
    int wrong = 0;
    const auto check = [&](std::int32_t r, std::int32_t c) {
        bool ok = false;
        if (c % 2 == 0) {
            const int k = (r + c) % 10;
            ok = text(*s, r, c) == std::string(7999, static_cast<char>('a' + k)) + std::to_string(k);
        } else {
            ok = number(*s, r, c) == r * 1000 + c;
        }
        if (!ok && ++wrong <= 5)
            ADD_FAILURE() << "(" << r << "," << c << ")";
    };
    for (std::int32_t r = 1; r <= 3; ++r) {
        for (std::int32_t c = 1; c <= 300; ++c)
            check(r, c);
    }
    // The same cells from last to first, against the order in which blocks follow one another.
    for (std::int32_t r = 3; r >= 1; --r) {
        for (std::int32_t c = 300; c >= 1; --c)
            check(r, c);
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(StandinTest, ACellLargerThanAnyAnswerEndsInAnErrorThatNamesIt) {
    auto s = sheet("huge-cell.xlsx");
    EXPECT_EQ(text(*s, 1, 1), "Başlık");
    try {
        // The error belongs to this one cell and names its row and column. The sheet remains
        // usable, which the read after it confirms.
        cell(*s, 2, 1);
        FAIL() << "no error";
    } catch (const DispatchError& e) {
        EXPECT_NE(std::string(e.what()).find("2. satır, 1. sütundaki hücre"), std::string::npos) << e.what();
    }
    EXPECT_EQ(text(*s, 1, 1), "Başlık") << "the server still answers";
}

TEST_F(StandinTest, AServerThatDiesAfterABlockEndsTheNextBlocksRead) {
    constexpr int Rows = 60'000;
    auto s = sheetOf(writeLongCsv("uzun.csv", Rows));
    // Brings in the block with the first records while the server is still alive.
    EXPECT_EQ(number(*s, 2, 1), 1.0);
    const std::vector<pid_t> pids = servers();
    ASSERT_EQ(pids.size(), 1u);
    ::kill(pids[0], SIGKILL);
    try {
        // The last row lies in a later block, which has to be fetched from the server that has
        // been killed. The dead process must be noticed at that point too, not just on the first
        // read of a sheet.
        cell(*s, Rows + 1, 1);
        FAIL() << "no error";
    } catch (const DispatchError& e) {
        EXPECT_NE(std::string(e.what()).find("çöktü (sinyal 9)"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(servers().empty());
}

TEST_F(StandinTest, NothingAnswersAfterQuit) {
    auto s = sheet("records.csv");
    EXPECT_EQ(number(*s, 2, 3), 345.0);
    app->call("Quit", Method, {});
    // The very cell that was read a moment ago: what was already fetched must not be handed out
    // once the application has quit.
    EXPECT_THROW(cell(*s, 2, 3), DispatchError);
    EXPECT_THROW(app->call("Workbooks", EitherKind, {}), DispatchError);
}

// --- the workbook readers and the server's blocks, in this process -------------

namespace sheet = standins::sheet;

// Text for failure messages. Long texts are cut to 40 bytes, since cells of wide-rows.xlsx hold
// 8000 characters. The last branch takes the one remaining alternative by its member why, so a new
// alternative without such a member does not compile until it gets a branch here.
std::string show(const sheet::Cell& c) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, sheet::Empty>)
                return "empty";
            else if constexpr (std::is_same_v<T, double>)
                return "number " + std::to_string(v);
            else if constexpr (std::is_same_v<T, std::string>)
                return "text '" + v.substr(0, 40) + "'";
            else if constexpr (std::is_same_v<T, bool>)
                return v ? "true" : "false";
            else if constexpr (std::is_same_v<T, sheet::DateTime>)
                return "date " + std::to_string(v.days);
            else if constexpr (std::is_same_v<T, sheet::ErrorValue>)
                return "error " + v.text;
            else
                return "unreadable: " + v.why;
        },
        c);
}

// The readers below take the content of a file and not its path.
std::string bytesOf(const char* name) {
    return readFile(fixture(name)).toStdString();
}

// The reader of .xlsx against orcus's own import and spreadsheet model, on
// what both read (orcus leaves inline text empty, names every error "#ERR!",
// reads no ISO 8601 date and ignores the 1904 date system: cell-kinds.xlsx
// and date1904.xlsx are checked above instead).
class XlsxReaderTest : public ::testing::TestWithParam<const char*> {};

TEST_P(XlsxReaderTest, ReadsWhatTheDocumentModelReads) {
    const std::string bytes = bytesOf(GetParam());
    const auto mine = sheet::readXlsxBook(bytes, {});
    const auto model = sheet::readXlsxThroughModel(bytes, {});
    // An assertion, because the loop uses the same index in both books.
    ASSERT_EQ(mine->sheetCount(), model->sheetCount());
    for (int i = 0; i < mine->sheetCount(); ++i) {
        const sheet::Sheet& a = mine->sheet(i);
        const sheet::Sheet& b = model->sheet(i);
        EXPECT_EQ(a.name(), b.name());
        EXPECT_EQ(a.firstRow(), b.firstRow()) << a.name();
        EXPECT_EQ(a.firstColumn(), b.firstColumn()) << a.name();
        EXPECT_EQ(a.lastRow(), b.lastRow()) << a.name();
        EXPECT_EQ(a.lastColumn(), b.lastColumn()) << a.name();
        // Goes one row and one column past the end, to check that both readers give the same there
        // as well.
        for (std::int32_t r = 1; r <= b.lastRow() + 1; ++r) {
            for (std::int32_t c = 1; c <= b.lastColumn() + 1; ++c) {
                const sheet::Cell x = a.cell(r, c), y = b.cell(r, c);
                // Equality of the variants covers kind and value, so a number 12 and a text "12"
                // count as different.
                EXPECT_TRUE(x == y) << a.name() << " (" << r << "," << c << "): " << show(x) << " / "
                                    << show(y);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XlsxReaderTest,
                         ::testing::Values("records.xlsx", "bad-cell.xlsx", "header-only.xlsx", "offset.xlsx",
                                           "wide-rows.xlsx"),
                         [](const auto& p) {
                             // Hyphens are replaced as well as the dot: bad-cell.xlsx becomes
                             // bad_cell_xlsx.
                             std::string n = p.param;
                             std::replace(n.begin(), n.end(), '.', '_');
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

// Walking a sheet block by block, as the library asks the server, gives every
// cell it holds once and nothing else; every block holds the place asked for.
class BlockWalkTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BlockWalkTest, GivesEveryHeldCellOnce) {
    const auto book = sheet::openBook(fixture(GetParam()).toStdString());
    for (int i = 0; i < book->sheetCount(); ++i) {
        const sheet::Sheet& s = book->sheet(i);
        // The expected cells, collected one by one in reading order, row by row and from left to
        // right, which is the order a walk has to keep.
        std::vector<std::pair<sheet::Place, sheet::Cell>> held;
        // A sheet without cells gives 0 as its first row, and the test on r then skips the loop.
        for (std::int32_t r = s.firstRow(); r >= 1 && r <= s.lastRow(); ++r) {
            for (std::int32_t c = s.firstColumn(); c <= s.lastColumn(); ++c) {
                sheet::Cell x = s.cell(r, c);
                if (!std::holds_alternative<sheet::Empty>(x))
                    held.emplace_back(sheet::Place{r, c}, std::move(x));
            }
        }
        std::vector<std::pair<sheet::Place, sheet::Cell>> walked;
        int blocks = 0;
        // The end of a block is exclusive and is where the next request starts. The limit of 1000
        // blocks ends a walk that does not come to the end of the sheet.
        for (sheet::Place at{1, 1}; at < sheet::EndOfSheet && blocks < 1000; ++blocks) {
            const sheet::frames::Block b = sheet::frames::readBlock(sheet::frames::blockFrame(s, at), at);
            // A block that holds the place ends beyond it, so this assertion also makes sure that
            // the walk moves forward.
            ASSERT_TRUE(b.holds(at)) << "(" << at.row << "," << at.column << ")";
            walked.insert(walked.end(), b.cells.begin(), b.cells.end());
            at = b.to;
        }
        // Must hold before the loop below, which uses one index for both lists.
        ASSERT_EQ(walked.size(), held.size()) << s.name();
        for (std::size_t k = 0; k < held.size(); ++k) {
            EXPECT_TRUE(walked[k].first == held[k].first && walked[k].second == held[k].second)
                << s.name() << " cell " << k << ": " << show(walked[k].second) << " / "
                << show(held[k].second);
        }
        // An empty sheet has no last cell to ask for.
        if (s.firstRow() == 0)
            continue;
        // Asked for anywhere: the last place, past it, before the first.
        for (const sheet::Place at :
             {sheet::Place{s.lastRow(), s.lastColumn()}, sheet::Place{s.lastRow() + 1, 1},
              sheet::Place{s.firstRow(), s.lastColumn() + 1}, sheet::Place{1, 1}}) {
            const sheet::frames::Block b = sheet::frames::readBlock(sheet::frames::blockFrame(s, at), at);
            EXPECT_TRUE(b.holds(at));
            // Compared with the sheet's own answer, so a place without a cell has to come out of
            // the block as empty.
            EXPECT_TRUE(b.cell(at) == s.cell(at.row, at.column)) << show(b.cell(at));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BlockWalkTest,
                         ::testing::Values("wide-rows.xlsx", "records.xlsx", "cell-kinds.xlsx", "offset.ods",
                                           "records.xls", "offset.xls", "offset.csv"),
                         [](const auto& p) {
                             std::string n = p.param;
                             std::replace(n.begin(), n.end(), '.', '_');
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

// A sheet of numbers in A1:C3 whose B2 its reader cannot read.
class SheetWithABadCell final : public sheet::Sheet {
public:
    std::string name() const override { return "bozuk"; }
    std::int32_t firstRow() const override { return 1; }
    std::int32_t firstColumn() const override { return 1; }
    std::int32_t lastRow() const override { return 3; }
    std::int32_t lastColumn() const override { return 3; }
    // The value tells the place, 10 times the row plus the column: C2 is 23. Outside the nine
    // cells the sheet is empty, as a real one is.
    sheet::Cell cell(std::int32_t row, std::int32_t column) const override {
        if (row == 2 && column == 2)
            throw sheet::BookError("tarih hücresi okunamadı: x");
        return row >= 1 && row <= 3 && column >= 1 && column <= 3 ? sheet::Cell{row * 10.0 + column}
                                                                  : sheet::Cell{sheet::Empty{}};
    }
};

// A cell that cannot be read fails where it is read, not the block around it.
TEST(BlockFrameTest, AnUnreadableCellTravelsAsItsReason) {
    const SheetWithABadCell bad;
    // Stands just after the bad cell in reading order. The block still has to reach back to A2 and
    // on to C3, as the checks below ask for both.
    const sheet::Place at{2, 3};
    const sheet::frames::Block b = sheet::frames::readBlock(sheet::frames::blockFrame(bad, at), at);
    EXPECT_TRUE(b.cell(at) == sheet::Cell{23.0});
    EXPECT_TRUE(b.cell({2, 1}) == sheet::Cell{21.0});
    EXPECT_TRUE(b.cell({3, 3}) == sheet::Cell{33.0});
    // Reading the block does not throw. The bad cell carries the text of the reader's exception,
    // unchanged.
    EXPECT_TRUE(b.cell({2, 2}) == sheet::Cell{sheet::Unreadable{"tarih hücresi okunamadı: x"}})
        << show(b.cell({2, 2}));
}

TEST(BlockFrameTest, AFrameThatIsNoBlockHoldingThePlaceIsRefused) {
    const sheet::Place at{2, 3};
    // Builds a block answer by hand: the letter B, the start and the exclusive end as row and
    // column, a count, and then the place and content of each cell. The count is a parameter of
    // its own so that it can contradict the cells that follow.
    const auto frame = [](sheet::Place from, sheet::Place to,
                          std::vector<std::pair<sheet::Place, double>> cells, std::uint32_t count) {
        std::string f(1, 'B');
        for (const std::int32_t v : {from.row, from.column, to.row, to.column})
            sheet::frames::putI32(f, v);
        sheet::frames::putU32(f, count);
        for (const auto& [p, v] : cells) {
            sheet::frames::putI32(f, p.row);
            sheet::frames::putI32(f, p.column);
            sheet::frames::putCell(f, v);
        }
        return f;
    };
    // The run from (2,1) up to but not including (3,1) is the whole of row 2. This frame has to be
    // readable, or the refusals below would prove nothing about the single faults they contain.
    const std::string good = frame({2, 1}, {3, 1}, {{{2, 2}, 1.0}, {{2, 3}, 2.0}}, 2);
    const sheet::frames::Block b = sheet::frames::readBlock(good, at);
    EXPECT_TRUE(b.cell(at) == sheet::Cell{2.0});
    // Within the run but not among its cells: this is known to be empty, which is different from
    // not being known.
    EXPECT_TRUE(b.cell({2, 4}) == sheet::Cell{sheet::Empty{}});

    struct Bad {
        const char* what;
        std::string bytes;
    };
    // An answer of kind E carries a reason in place of a block, and the reader has to pass that
    // reason on.
    std::string e(1, 'E');
    sheet::frames::putText(e, "sunucunun nedeni");
    // Each frame breaks one rule. The run must contain (2,3), so one that starts at (3,1) or ends
    // at (2,3) itself is refused. A cell at (3,1) lies on the exclusive end and so outside. Places
    // have to rise strictly, which rules out both a wrong order and a repeat. The count has to
    // match the bytes exactly, with too few, too many and a huge count all ending in an error.
    for (const Bad& bad :
         std::vector<Bad>{{"not the place asked for", frame({3, 1}, {4, 1}, {}, 0)},
                          {"an empty run", frame({2, 3}, {2, 3}, {}, 0)},
                          {"a cell outside the run", frame({2, 1}, {3, 1}, {{{3, 1}, 1.0}}, 1)},
                          {"cells out of order", frame({2, 1}, {3, 1}, {{{2, 3}, 1.0}, {{2, 2}, 2.0}}, 2)},
                          {"a place given twice", frame({2, 1}, {3, 1}, {{{2, 3}, 1.0}, {{2, 3}, 2.0}}, 2)},
                          {"more cells than it holds", frame({2, 1}, {3, 1}, {{{2, 3}, 1.0}}, 2)},
                          {"a count beyond its bytes", frame({2, 1}, {3, 1}, {}, 0xFFFFFFFF)},
                          {"bytes after the cells", good + "x"},
                          {"cut short", good.substr(0, good.size() - 3)},
                          {"another kind of answer", "V" + good.substr(1)},
                          {"the server's reason", e}}) {
        try {
            sheet::frames::readBlock(bad.bytes, at);
            // Does not leave the loop, so one frame that is wrongly accepted does not hide the
            // results of the others.
            ADD_FAILURE() << bad.what << ": read as a block";
        } catch (const sheet::BookError& err) {
            const std::string why = err.what();
            EXPECT_TRUE(why.find("okuyan süreç") != std::string::npos ||
                        why.find("eksik yanıt") != std::string::npos || why == "sunucunun nedeni")
                << bad.what << ": " << why;
            // The condition above would also accept a general message here; for this frame it has
            // to be the server's own words and nothing else.
            if (bad.bytes == e) {
                EXPECT_EQ(why, "sunucunun nedeni");
            }
        }
    }
}

} // namespace
} // namespace yoklama
