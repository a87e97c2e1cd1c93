// The conversion of a 100,000-row, nine-column .xlsx through the real
// spreadsheet stand-in (its library loaded through the registry beside the
// executable, its server process started by it), against python3-openpyxl in
// read-only mode reading the same three columns of the same file, each pass of
// both measured in the same iteration; and the conversion of a 100,000-line
// tab-separated text file. Where the stand-in's time goes is measured apart:
// the workbook import alone and the cell reads alone, in this process.
// Every measured conversion's output is checked: both files hold exactly one
// line per record; a run that lost lines is reported as an error, not a figure.
#include "BenchHost.h"
#include "Book.h"
#include "convert/Conversion.h"
#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <random>
#include <zlib.h>

namespace {

using namespace yoklama;
using Clock = std::chrono::steady_clock;

constexpr int Records = 100'000;

// --- the input files, written once ------------------------------------------

std::string xmlHead() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
}

void putU16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8 & 0xFF);
}
void putU32(std::string& out, std::uint32_t v) {
    putU16(out, v & 0xFFFF);
    putU16(out, v >> 16);
}

// A zip archive of deflated members with fixed times: the same bytes on every
// run.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& members) {
    constexpr unsigned DosTime = 8u << 11 | 7u << 5 | 4u; // 08:07:08
    constexpr unsigned DosDate = 41u << 9 | 3u << 5 | 5u; // 2021-03-05
    std::string out;
    std::string central;
    for (const auto& [name, data] : members) {
        const auto crc = static_cast<std::uint32_t>(
            ::crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        z_stream z{};
        ::deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        std::string packed(::deflateBound(&z, static_cast<uLong>(data.size())), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = static_cast<uInt>(data.size());
        z.next_out = reinterpret_cast<Bytef*>(packed.data());
        z.avail_out = static_cast<uInt>(packed.size());
        ::deflate(&z, Z_FINISH);
        packed.resize(z.total_out);
        ::deflateEnd(&z);

        const auto offset = static_cast<std::uint32_t>(out.size());
        out += "PK\x03\x04";
        putU16(out, 20);
        putU16(out, 0);
        putU16(out, 8);
        putU16(out, DosTime);
        putU16(out, DosDate);
        putU32(out, crc);
        putU32(out, static_cast<std::uint32_t>(packed.size()));
        putU32(out, static_cast<std::uint32_t>(data.size()));
        putU16(out, static_cast<unsigned>(name.size()));
        putU16(out, 0);
        out += name;
        out += packed;

        central += "PK\x01\x02";
        putU16(central, 20);
        putU16(central, 20);
        putU16(central, 0);
        putU16(central, 8);
        putU16(central, DosTime);
        putU16(central, DosDate);
        putU32(central, crc);
        putU32(central, static_cast<std::uint32_t>(packed.size()));
        putU32(central, static_cast<std::uint32_t>(data.size()));
        putU16(central, static_cast<unsigned>(name.size()));
        putU16(central, 0);
        putU16(central, 0);
        putU16(central, 0);
        putU16(central, 0);
        putU32(central, 0644u << 16);
        putU32(central, offset);
        central += name;
    }
    const auto centralAt = static_cast<std::uint32_t>(out.size());
    out += central;
    out += "PK\x05\x06";
    putU16(out, 0);
    putU16(out, 0);
    putU16(out, static_cast<unsigned>(members.size()));
    putU16(out, static_cast<unsigned>(members.size()));
    putU32(out, static_cast<std::uint32_t>(central.size()));
    putU32(out, centralAt);
    putU16(out, 0);
    return out;
}

char columnLetter(int c) {
    return static_cast<char>('A' + c - 1);
}

// A header row, then Records rows as an attendance export holds them: a
// sequence number, the terminal and person numbers (columns 2 and 3), a
// name, a small number, a direction, a fraction and a code (shared texts and
// numbers), and in column 9 the date and time as a number with a date format.
// The spreadsheet application writes the sheet's dimension before its rows;
// a reader that does not find it (openpyxl) reads the sheet twice.
std::string workbookBytes(bool dimension) {
    static const char* const texts[] = {
        "Sıra",       "Terminal", "Personel", "Ad",     "Kapı", "Yön",   "Süre",    "Kod",
        "Tarih Saat", "Ayşe",     "Mehmet",   "Zeynep", "Ali",  "Fatma", "Mustafa", "Emine",
        "Hasan",      "Giriş",    "Çıkış",    "K0",     "K1",   "K2",    "K3",      "K4",
        "K5",         "K6",       "K7",       "K8",     "K9",   "K10",   "K11",     "K12"};
    constexpr int Names = 9, Directions = 17, Codes = 19;
    std::string sheet = xmlHead();
    sheet += "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    if (dimension)
        sheet += "<dimension ref=\"A1:I" + std::to_string(Records + 1) + "\"/>";
    sheet += "<sheetData><row r=\"1\">";
    for (int c = 1; c <= 9; ++c) {
        sheet += "<c r=\"";
        sheet += columnLetter(c);
        sheet += "1\" t=\"s\"><v>" + std::to_string(c - 1) + "</v></c>";
    }
    sheet += "</row>";
    std::mt19937 rng(12);
    // 2024-01-01 08:00:00, in seconds since 1899-12-30.
    std::int64_t seconds = 45292ll * 86400 + 8 * 3600;
    char number[32];
    for (int i = 0; i < Records; ++i) {
        const int r = i + 2;
        const std::string row = std::to_string(r);
        seconds += 1 + static_cast<std::int64_t>(rng() % 60);
        const auto cell = [&](int c, const char* attributes, std::string_view value) {
            sheet += "<c r=\"";
            sheet += columnLetter(c);
            sheet += row;
            sheet += '"';
            sheet += attributes;
            sheet += "><v>";
            sheet += value;
            sheet += "</v></c>";
        };
        const auto integer = [&](long v) { return std::to_string(v); };
        const double days = static_cast<double>(seconds) / 86400.0;
        const auto end = std::to_chars(number, number + sizeof number, days).ptr;
        sheet += "<row r=\"" + row + "\">";
        cell(1, "", integer(i + 1));
        cell(2, "", integer(1 + static_cast<long>(rng() % 40)));
        cell(3, "", integer(1 + static_cast<long>(rng() % 999'999)));
        cell(4, " t=\"s\"", integer(Names + i % 8));
        cell(5, "", integer(static_cast<long>(rng() % 10)));
        cell(6, " t=\"s\"", integer(Directions + i % 2));
        cell(7, "", integer(i % 7) + ".5");
        cell(8, " t=\"s\"", integer(Codes + i % 13));
        cell(9, " s=\"1\"", std::string_view(number, static_cast<std::size_t>(end - number)));
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";

    std::string shared =
        xmlHead() + "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    for (const char* t : texts)
        shared += std::string("<si><t>") + t + "</t></si>";
    shared += "</sst>";
    const std::string ns = "http://schemas.openxmlformats.org/";
    const std::string rel = ns + "officeDocument/2006/relationships/";
    return zipOf({
        {"[Content_Types].xml",
         xmlHead() + "<Types xmlns=\"" + ns +
             "package/2006/content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/"
             "vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
             "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
             "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
             "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/></Types>"},
        {"_rels/.rels", xmlHead() + "<Relationships xmlns=\"" + ns +
                            "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + rel +
                            "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", xmlHead() + "<workbook xmlns=\"" + ns + "spreadsheetml/2006/main\" xmlns:r=\"" +
                                rel.substr(0, rel.size() - 1) +
                                "\"><sheets><sheet name=\"Kayıtlar\" "
                                "sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         xmlHead() + "<Relationships xmlns=\"" + ns + "package/2006/relationships\">" +
             "<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>" +
             "<Relationship Id=\"rId2\" Type=\"" + rel + "styles\" Target=\"styles.xml\"/>" +
             "<Relationship Id=\"rId3\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/>" +
             "</Relationships>"},
        {"xl/styles.xml",
         xmlHead() + "<styleSheet xmlns=\"" + ns +
             "spreadsheetml/2006/main\">"
             "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy/mm/dd\\ hh:mm:ss\"/></numFmts>"
             "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
             "<fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
             "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
             "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
             "</cellStyleXfs><cellXfs count=\"2\">"
             "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
             "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
             "applyNumberFormat=\"1\"/></cellXfs>"
             "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
             "</styleSheet>"},
        {"xl/sharedStrings.xml", shared},
        {"xl/worksheets/sheet1.xml", sheet},
    });
}

// A header line, then Records lines of seven tab-separated fields.
std::string textBytes() {
    std::string out = "Sıra\tTerminal\tPersonel\tAd\tKapı\tYön\tTarih Saat\r\n";
    std::mt19937 rng(13);
    const auto next = [&](unsigned below) { return static_cast<unsigned>(rng() % below); };
    char line[128];
    for (int i = 0; i < Records; ++i) {
        const unsigned terminal = 1 + next(40), person = 1 + next(999'999);
        const unsigned hour = next(24), minute = next(60), second = next(60);
        const int n =
            std::snprintf(line, sizeof line, "%d\t%u\t%u\tAd\t1\tG\t2024/01/%02d,%02u:%02u:%02u\r\n", i + 1,
                          terminal, person, 1 + i % 28, hour, minute, second);
        out.append(line, static_cast<std::size_t>(n));
    }
    return out;
}

struct Inputs {
    QTemporaryDir dir;
    QString workbook;
    QString workbookWithoutDimension;
    QString text;
};

// Written once, before the first benchmark that needs them starts its clock.
const Inputs& inputs() {
    static Inputs in = [] {
        Inputs i;
        i.workbook = i.dir.filePath("kayitlar.xlsx");
        i.workbookWithoutDimension = i.dir.filePath("boyutsuz.xlsx");
        i.text = i.dir.filePath("kayitlar.txt");
        for (const auto& [path, bytes] : {std::pair{i.workbook, workbookBytes(true)},
                                          {i.workbookWithoutDimension, workbookBytes(false)},
                                          {i.text, textBytes()}}) {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) ||
                f.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
                qFatal("cannot write %s", qPrintable(path));
        }
        return i;
    }();
    return in;
}

// --- checks ---------------------------------------------------------------

// Both record files hold exactly Records lines; they are removed for the
// next run.
bool checkAndRemove(benchmark::State& state, const QString& folder) {
    bool ok = true;
    for (const char* name : {"data.txt", "backup.txt"}) {
        QFile f(QDir(folder).filePath(name));
        if (!f.open(QIODevice::ReadOnly) || f.readAll().count("\r\n") != Records)
            ok = false;
        f.close();
        f.remove();
    }
    if (!ok)
        state.SkipWithError("a record file does not hold one line per record");
    return ok;
}

bench::QuietHost quietHost(const QString& folder) {
    return bench::QuietHost(TerminalTable{}, folder + "/");
}

// --- the whole conversion against openpyxl ------------------------------------

constexpr const char* OpenpyxlScript = R"(import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1], read_only=True)
n = 0
for row in book.worksheets[0].iter_rows(min_row=2, values_only=True):
    terminal, person, when = row[1], row[2], row[8]
    n += 1
print(n)
)";

// The seconds openpyxl takes to read the three columns, or a negative number
// when it could not.
double openpyxlSeconds(const QString& workbook) {
    QProcess p;
    const Clock::time_point start = Clock::now();
    p.start("/usr/bin/python3", {"-c", OpenpyxlScript, workbook});
    if (!p.waitForFinished(300'000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return p.readAllStandardOutput().trimmed() == QByteArray::number(Records) ? seconds : -1;
}

double seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each iteration converts the workbook, then lets openpyxl read it; the
// iteration's time is the conversion's, the counters give both and their
// ratio over the run. Argument 1: the workbook as the application writes it;
// 0: the same without the sheet's dimension.
void BM_WorkbookAgainstOpenpyxl(benchmark::State& state) {
    QTemporaryDir out;
    bench::QuietHost host = quietHost(out.path());
    platform::ControlHost automation;
    const QString workbook = state.range(0) != 0 ? inputs().workbook : inputs().workbookWithoutDimension;
    double convert = 0, python = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        try {
            runConversion(host, automation, {workbook, QString()});
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        const double took = seconds(start);
        state.SetIterationTime(took);
        convert += took;
        if (!checkAndRemove(state, out.path()))
            return;
        const double p = openpyxlSeconds(workbook);
        if (p < 0) {
            state.SkipWithError("/usr/bin/python3 with openpyxl did not read the workbook");
            return;
        }
        python += p;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["convert_s"] = convert / n;
    state.counters["openpyxl_s"] = python / n;
    state.counters["ratio"] = convert / python;
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_WorkbookAgainstOpenpyxl)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("dimension")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// One input converted again and again, its output checked each time.
void convertRepeatedly(benchmark::State& state, const ConversionInputs& input) {
    QTemporaryDir out;
    bench::QuietHost host = quietHost(out.path());
    platform::ControlHost automation;
    for (auto _ : state) {
        try {
            runConversion(host, automation, input);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        state.PauseTiming();
        const bool ok = checkAndRemove(state, out.path());
        state.ResumeTiming();
        if (!ok)
            return;
    }
    state.SetItemsProcessed(state.iterations() * Records);
}

// The conversion alone, for repeated runs.
void BM_ConvertWorkbook(benchmark::State& state) {
    convertRepeatedly(state, {inputs().workbook, QString()});
}
BENCHMARK(BM_ConvertWorkbook)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertTextFile(benchmark::State& state) {
    convertRepeatedly(state, {QString(), inputs().text});
}
BENCHMARK(BM_ConvertTextFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- where the stand-in's time goes -------------------------------------------

// The server's import alone: the workbook parsed into the readers' model, in
// this process.
void BM_WorkbookImport(benchmark::State& state) {
    const std::filesystem::path path = inputs().workbook.toStdString();
    for (auto _ : state) {
        const auto book = standins::sheet::openBook(path);
        benchmark::DoNotOptimize(book->sheet(0).lastRow());
    }
}
BENCHMARK(BM_WorkbookImport)->Unit(benchmark::kMillisecond)->UseRealTime();

// The server's cell reads alone: the four cells of every row, as the
// conversion asks for them, from a workbook already imported in this process.
void BM_WorkbookCellReads(benchmark::State& state) {
    const auto book = standins::sheet::openBook(inputs().workbook.toStdString());
    const standins::sheet::Sheet& sheet = book->sheet(0);
    const std::int32_t rows = sheet.lastRow();
    for (auto _ : state) {
        std::size_t dates = 0;
        for (std::int32_t r = 2; r <= rows; ++r) {
            benchmark::DoNotOptimize(sheet.cell(r, 2));
            benchmark::DoNotOptimize(sheet.cell(r, 3));
            benchmark::DoNotOptimize(sheet.cell(r, 2));
            dates += std::holds_alternative<standins::sheet::DateTime>(sheet.cell(r, 9)) ? 1 : 0;
        }
        if (dates != Records) {
            state.SkipWithError("column 9 is not read as dates");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_WorkbookCellReads)->Unit(benchmark::kMillisecond)->UseRealTime();

// The stand-in's automation objects without the conversion's lines: open the
// workbook in its server, then every cell the conversion reads.
void BM_StandinReads(benchmark::State& state) {
    platform::ControlHost automation;
    using platform::OleVariant;
    double opening = 0, reading = 0;
    const std::string workbook = inputs().workbook.toStdString();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        auto app = automation.createAutomation("Excel.Application");
        const auto object = [](const OleVariant& v) {
            return *v.get<std::shared_ptr<platform::AutomationObject>>();
        };
        std::array<OleVariant, 1> path{OleVariant(workbook)};
        constexpr auto either = platform::InvokeKind::MethodOrPropertyGet;
        constexpr auto property = platform::InvokeKind::PropertyGet;
        auto book = object(
            object(app->call("Workbooks", either, {}))->call("Open", platform::InvokeKind::Method, path));
        std::array<OleVariant, 1> first{OleVariant(std::int32_t{1})};
        auto sheet = object(book->call("Worksheets", property, first));
        const std::int32_t rows =
            platform::toInt32(object(object(sheet->call("UsedRange", either, {}))->call("Rows", either, {}))
                                  ->call("Count", either, {}));
        const Clock::time_point opened = Clock::now();
        opening += std::chrono::duration<double>(opened - start).count();
        std::size_t dates = 0;
        for (std::int32_t r = 2; r <= rows; ++r) {
            for (const std::int32_t c : {2, 3, 2, 9}) {
                std::array<OleVariant, 2> at{OleVariant(r), OleVariant(c)};
                const OleVariant v = sheet->call("Cells", property, at);
                dates += v.get<platform::OleDate>() != nullptr ? 1 : 0;
            }
        }
        reading += seconds(opened);
        app->call("Quit", platform::InvokeKind::Method, {});
        if (dates != Records) {
            state.SkipWithError("column 9 is not read as dates");
            return;
        }
    }
    // Opening: the server started, the workbook read, its sheets known.
    state.counters["open_s"] = opening / static_cast<double>(state.iterations());
    state.counters["cells_s"] = reading / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_StandinReads)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
