// Legacy .xls (BIFF in a compound file) through freexl.
#include "Book.h"

#include <freexl.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace standins::sheet {
namespace {

// Several codes share a message, and unlisted ones get the last; xlsError adds the number so that
// the exact cause is not lost.
std::string freexlReason(int code) {
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return "dosya okunamadı";
    case FREEXL_INSUFFICIENT_MEMORY:
        return "bellek yetmedi";
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE:
        return "bileşik dosya başlığı geçersiz";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return "içinde çalışma kitabı yok";
    case FREEXL_CRAFTED_FILE:
        return "dosya ağır biçimde bozuk";
    default:
        return "dosya bozuk ya da eksik";
    }
}

BookError xlsError(int code) {
    return BookError("Excel 97-2003 dosyası okunamadı: " + freexlReason(code) + " (freexl " +
                     std::to_string(code) + ")");
}

// Day 0 is 1899-12-30, so 1900-01-01 gives 2 and 2021-03-05 gives 44260. Earlier dates come out
// negative.
double oleDays(int y, int m, int d) {
    using namespace std::chrono;
    return static_cast<double>(
        (sys_days{year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}} -
         sys_days{year{1899} / December / 30})
            .count());
}

// freexl gives dates as text: "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS".
double parseDate(const char* text, unsigned char type) {
    // The starting values are day 0 at midnight, so a time without a date leaves just the
    // fraction: "12:00:00" gives 0.5.
    int y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0;
    bool ok = false;
    // The cell's type chooses the form, and sscanf must fill each of its fields; a partly read
    // date is refused.
    if (type == FREEXL_CELL_DATE)
        ok = std::sscanf(text, "%d-%d-%d", &y, &mo, &d) == 3;
    else if (type == FREEXL_CELL_DATETIME)
        ok = std::sscanf(text, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) == 6;
    else
        ok = std::sscanf(text, "%d:%d:%d", &h, &mi, &s) == 3;
    // The month has to be checked before oleDays, as sys_days has no specified result for one
    // outside 1 to 12.
    if (!ok || mo < 1 || mo > 12 || d < 1 || d > 31)
        throw BookError(std::string("tarih hücresi okunamadı: ") + text);
    return oleDays(y, mo, d) + ((h * 60.0 + mi) * 60.0 + s) / 86400.0;
}

class XlsBook;

// The first and last row and column that hold a cell; zeros when none does.
struct Bounds {
    // Counted from 1, which leaves 0 free to mean that there is none.
    std::int32_t firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
};

// A thin view of one worksheet: cells stay with freexl and are fetched through the book on each
// call, so a sheet must not outlive its book.
class XlsSheet final : public Sheet {
public:
    XlsSheet(const XlsBook& book, unsigned short index, std::string name, std::uint32_t rows,
             unsigned short columns, Bounds bounds)
        : m_book(book), m_index(index), m_name(std::move(name)), m_rows(rows), m_columns(columns),
          m_bounds(bounds) {}

    std::string name() const override { return m_name; }
    std::int32_t firstRow() const override { return m_bounds.firstRow; }
    std::int32_t firstColumn() const override { return m_bounds.firstColumn; }
    std::int32_t lastRow() const override { return m_bounds.lastRow; }
    std::int32_t lastColumn() const override { return m_bounds.lastColumn; }
    Cell cell(std::int32_t row, std::int32_t column) const override;

private:
    const XlsBook& m_book;
    unsigned short m_index;
    std::string m_name;
    // The sheet's dimensions as the file gives them: a bound for the reads.
    std::uint32_t m_rows;
    unsigned short m_columns;
    Bounds m_bounds;
};

class XlsBook final : public Book {
public:
    explicit XlsBook(const std::filesystem::path& path) {
        // freexl wants its handle closed after a failed open too.
        try {
            open(path);
        } catch (...) {
            // The destructor does not run for an object whose constructor threw, so the handle is
            // released here.
            freexl_close(m_handle);
            throw;
        }
    }
    ~XlsBook() override { freexl_close(m_handle); }
    // A copy would close the same handle twice, and the sheets refer to this very object.
    XlsBook(const XlsBook&) = delete;
    XlsBook& operator=(const XlsBook&) = delete;

    int sheetCount() const override { return static_cast<int>(m_sheets.size()); }
    const Sheet& sheet(int index) const override { return *m_sheets.at(static_cast<std::size_t>(index)); }

    // freexl reads one sheet at a time.
    void select(unsigned short index) const {
        // Reading cell after cell from one sheet selects it once.
        if (m_active == index)
            return;
        if (const int c = freexl_select_active_worksheet(m_handle, index); c != FREEXL_OK)
            throw xlsError(c);
        // Set after success alone, so a failed selection is tried again next time.
        m_active = index;
    }
    const void* handle() const { return m_handle; }

private:
    void open(const std::filesystem::path& path) {
        const int rc = freexl_open(path.c_str(), &m_handle);
        if (rc != FREEXL_OK)
            throw xlsError(rc);
        unsigned int password = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
            password == FREEXL_BIFF_OBFUSCATED)
            throw BookError("Excel 97-2003 dosyası parola korumalı");
        unsigned int count = 0;
        if (const int c = freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count); c != FREEXL_OK)
            throw xlsError(c);
        if (count == 0)
            throw BookError("çalışma kitabında hiç çalışma sayfası yok");
        for (unsigned short i = 0; i < count; ++i) {
            const char* name = nullptr;
            if (const int c = freexl_get_worksheet_name(m_handle, i, &name); c != FREEXL_OK)
                throw xlsError(c);
            // The dimensions and the cell reads in bounds both apply to the active sheet, so the
            // selection comes first.
            select(i);
            unsigned int rows = 0;
            unsigned short columns = 0;
            if (const int c = freexl_worksheet_dimensions(m_handle, &rows, &columns); c != FREEXL_OK)
                throw xlsError(c);
            m_sheets.push_back(
                std::make_unique<XlsSheet>(*this, i, name ? name : "", rows, columns, bounds(rows, columns)));
        }
    }

    // The dimensions a file declares may take in empty rows and columns:
    // the active sheet's cells tell what is held (BIFF8 has at most 65,536
    // rows of 256 columns, all in memory once selected).
    Bounds bounds(std::uint32_t rows, unsigned short columns) const {
        // Cells in C2 and A5 give rows 2 to 5 and columns 1 to 3. Rows are walked upwards, so the
        // first hit settles firstRow, while columns need a comparison each time.
        Bounds b;
        for (std::uint32_t r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v{};
                if (freexl_get_cell_value(m_handle, r, c, &v) != FREEXL_OK || v.type == FREEXL_CELL_NULL)
                    continue;
                // freexl counts rows and columns from 0, the sheet from 1.
                const auto row = static_cast<std::int32_t>(r + 1);
                const std::int32_t column = c + 1;
                if (b.firstRow == 0)
                    b.firstRow = row;
                b.lastRow = row;
                if (b.firstColumn == 0 || column < b.firstColumn)
                    b.firstColumn = column;
                if (column > b.lastColumn)
                    b.lastColumn = column;
            }
        }
        return b;
    }

    const void* m_handle = nullptr;
    // Held by pointer so that references given out by sheet() stay good while the vector grows.
    std::vector<std::unique_ptr<XlsSheet>> m_sheets;
    // -1 equals no unsigned short, so the first selection always reaches freexl. It is mutable
    // because const cell reads move it; two reads of one book must therefore not overlap.
    mutable int m_active = -1;
};

Cell XlsSheet::cell(std::int32_t row, std::int32_t column) const {
    // Places outside the dimensions are Empty rather than an error. The test for less than 1 comes
    // first because the cast would turn a negative row into a huge one.
    if (row < 1 || column < 1 || static_cast<std::uint32_t>(row) > m_rows || column > m_columns)
        return Empty{};
    // Another sheet of the book may have been read since the last call.
    m_book.select(m_index);
    FreeXL_CellValue v{};
    if (const int c = freexl_get_cell_value(m_book.handle(), static_cast<unsigned>(row - 1),
                                            static_cast<unsigned short>(column - 1), &v);
        c != FREEXL_OK)
        throw xlsError(c);
    switch (v.type) {
    case FREEXL_CELL_INT:
        // Cell has a single kind of number, so whole numbers become doubles.
        return static_cast<double>(v.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return v.value.double_value;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return std::string(v.value.text_value != nullptr ? v.value.text_value : "");
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        // A null text becomes "", which parseDate refuses with an error.
        return DateTime{parseDate(v.value.text_value != nullptr ? v.value.text_value : "", v.type)};
    default:
        return Empty{};
    }
}

} // namespace

std::unique_ptr<Book> readXlsBook(const std::filesystem::path& path) {
    return std::make_unique<XlsBook>(path);
}

} // namespace standins::sheet
