#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>

// The workbooks the spreadsheet stand-in opens: cells as they are stored, never
// computed (a formula cell gives the value saved with it).
namespace standins::sheet {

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
// Text is UTF-8.
using Cell = std::variant<Empty, double, std::string, bool, DateTime, ErrorValue>;

// Rows and columns count from 1, as the automation interface does.
inline constexpr std::int32_t MaxRows = 1'048'576;
inline constexpr std::int32_t MaxColumns = 16'384;

class Sheet {
public:
    virtual ~Sheet() = default;
    virtual std::string name() const = 0;
    // The last row that holds a cell; 0 for an empty sheet.
    virtual std::int32_t lastRow() const = 0;
    virtual std::int32_t lastColumn() const = 0;
    // Any cell of the sheet; Empty outside what it holds.
    virtual Cell cell(std::int32_t row, std::int32_t column) const = 0;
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

// Why a file could not be opened as a workbook, in words for the operator.
class BookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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
std::unique_ptr<Book> readCsvBook(std::string bytes, std::string sheetName, const BookLimits& limits);
std::unique_ptr<Book> readXlsBook(const std::filesystem::path& path);

} // namespace standins::sheet
