#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>

// The workbooks the spreadsheet stand-in opens: cells as they are stored, never
// computed (a formula cell gives the value saved with it).
namespace standins::sheet {

// Why a file could not be opened as a workbook, or a cell read, in words for
// the operator.
class BookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Empty {
    bool operator==(const Empty&) const = default;
};
// A number whose format shows a date or a time: days since 1899-12-30.
struct DateTime {
    double days = 0;
    bool operator==(const DateTime&) const = default;
};
// A formula whose saved result is an error value ("#DIV/0!").
struct ErrorValue {
    std::string text;
    bool operator==(const ErrorValue&) const = default;
};
// A cell its reader could not read, as a block of the workbook server carries
// it: reading it raises BookError with the reason. Sheet::cell() raises
// instead of giving one.
struct Unreadable {
    std::string why;
    bool operator==(const Unreadable&) const = default;
};
// Text is UTF-8.
using Cell = std::variant<Empty, double, std::string, bool, DateTime, ErrorValue, Unreadable>;

// Rows and columns count from 1, as the automation interface does.
inline constexpr std::int32_t MaxRows = 1'048'576;
inline constexpr std::int32_t MaxColumns = 16'384;

// A place on a sheet; places are ordered row by row, each row left to right.
struct Place {
    std::int32_t row = 1;
    std::int32_t column = 1;
    auto operator<=>(const Place&) const = default;
};

// Past every place of a sheet.
inline constexpr Place EndOfSheet{MaxRows + 1, 1};

class Sheet {
public:
    virtual ~Sheet() = default;
    virtual std::string name() const = 0;
    // The first and last row and column that hold a cell; 0 for an empty
    // sheet. A cell holds something when it has a value (a saved formula
    // result included); a format alone is no value.
    virtual std::int32_t firstRow() const = 0;
    virtual std::int32_t firstColumn() const = 0;
    virtual std::int32_t lastRow() const = 0;
    virtual std::int32_t lastColumn() const = 0;
    // Any cell of the sheet; Empty outside what it holds.
    virtual Cell cell(std::int32_t row, std::int32_t column) const = 0;

    // Hands take() the cells that hold something at `from` and after, in
    // place order, until take() returns false (that cell is not taken) or
    // `budget` places were looked at. Returns the place after the last one
    // looked at: the place of the cell not taken, or EndOfSheet when the
    // sheet holds nothing further. A cell that cannot be read is handed over
    // as Unreadable, so that it fails only where it is read. This default
    // looks at every place of the used range through cell(); readers that
    // keep only what is held override it and count cells instead.
    virtual Place scan(Place from, std::size_t budget,
                       const std::function<bool(Place, const Cell&)>& take) const;

protected:
    // cell(), or Unreadable with what it raised.
    Cell cellOrWhy(std::int32_t row, std::int32_t column) const;
};

class Book {
public:
    virtual ~Book() = default;
    virtual int sheetCount() const = 0;
    // index from 0
    virtual const Sheet& sheet(int index) const = 0;
    // Lets go of the file and whatever reads it; no cell is read afterwards.
    virtual void close() {}
};

// What an input may be; a file beyond these is refused before it is parsed.
struct BookLimits {
    std::uint64_t fileBytes = 256ull << 20;
    // Everything inside an .xlsx or .ods, unpacked.
    std::uint64_t unpackedBytes = 1ull << 30;
    std::size_t csvLineBytes = 64u << 10;
};

// Opens a workbook by its content: an .xlsx or .ods archive, a legacy .xls
// compound file, or (by its name ending in .csv) comma-separated text. Raises
// BookError.
std::unique_ptr<Book> openBook(const std::filesystem::path& path, const BookLimits& limits = {});

// The readers behind openBook, on the file's bytes.
enum class ArchiveKind { Xlsx, Ods };
std::unique_ptr<Book> readArchiveBook(std::string bytes, ArchiveKind kind, const BookLimits& limits);
std::unique_ptr<Book> readXlsxBook(std::string bytes, const BookLimits& limits);
// An .xlsx through orcus's own import and its spreadsheet model: several times
// slower than readXlsxBook, kept as the reference that reader is held to.
std::unique_ptr<Book> readXlsxThroughModel(std::string bytes, const BookLimits& limits);
std::unique_ptr<Book> readCsvBook(std::string bytes, std::string sheetName, const BookLimits& limits);
std::unique_ptr<Book> readXlsBook(const std::filesystem::path& path);

} // namespace standins::sheet
