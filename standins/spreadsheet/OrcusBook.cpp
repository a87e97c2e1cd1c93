// .xlsx, .ods and .csv through orcus and its spreadsheet model.
#include "Archive.h"
#include "Book.h"
#include "DateFormat.h"

#include <ixion/address.hpp>
#include <ixion/cell_access.hpp>
#include <ixion/model_context.hpp>
#include <orcus/csv_parser.hpp>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/document.hpp>
#include <orcus/spreadsheet/factory.hpp>
#include <orcus/spreadsheet/sheet.hpp>
#include <orcus/spreadsheet/styles.hpp>
#include <orcus/types.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace standins::sheet {
namespace {

namespace ss = orcus::spreadsheet;

using CellKey = std::uint64_t;
// The row fills the high 32 bits, so sorting keys as plain numbers puts them in row order and then
// column order, which scan relies on. Row and column count from zero here: row 2, column 3 gives
// 0x200000003. The casts through 32 bits unsigned keep a sign from spreading into the other half.
CellKey keyOf(ss::row_t row, ss::col_t col) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) << 32 |
           static_cast<std::uint32_t>(col);
}

// The places the importer gave something: a superset of the cells the model
// holds, since the model can only be read place by place. A sheet whose
// places could not all be noted (an array formula over more than Limit
// places) is read place by place over its used range instead.
struct GivenPlaces {
    static constexpr std::size_t Limit = 1u << 16;
    std::vector<CellKey> keys;
    bool complete = true;

    void note(ss::row_t row, ss::col_t col) { keys.push_back(keyOf(row, col)); }
    // Both ends belong to the range, and a reversed range counts as no places at all. The product
    // is taken in 64 bits so that a large range cannot wrap round to a small count. 256 rows by
    // 256 columns are exactly Limit and are still noted one by one; 1000 by 100 are too many.
    void noteRange(ss::row_t firstRow, ss::col_t firstCol, ss::row_t lastRow, ss::col_t lastCol) {
        const std::uint64_t rows =
            lastRow >= firstRow ? static_cast<std::uint64_t>(lastRow - firstRow) + 1 : 0;
        const std::uint64_t cols =
            lastCol >= firstCol ? static_cast<std::uint64_t>(lastCol - firstCol) + 1 : 0;
        if (rows * cols > Limit) {
            // Nothing sets this back to true: one oversized range makes the whole list unusable
            // for the sheet, even though later places are still appended to it.
            complete = false;
            return;
        }
        for (ss::row_t r = firstRow; r <= lastRow; ++r) {
            for (ss::col_t c = firstCol; c <= lastCol; ++c)
                note(r, c);
        }
    }
};

// Stands between the importer and the model's own formula object, passing calls on unchanged and
// noting the position on the way. The place is noted before it is known whether the formula will
// be committed; that does no harm, since a noted place without a value is read as empty and passed
// over.
class TrackingFormula final : public ss::iface::import_formula {
public:
    explicit TrackingFormula(GivenPlaces& given) : m_given(given) {}
    // One wrapper serves a whole sheet and is pointed at the model's object again on each
    // get_formula call, so calls on it go to the object fetched last. Null is handed on as null,
    // so that the importer still sees what the model does not support.
    ss::iface::import_formula* wrap(ss::iface::import_formula* inner) {
        m_inner = inner;
        return inner == nullptr ? nullptr : this;
    }
    void set_position(ss::row_t row, ss::col_t col) override {
        m_given.note(row, col);
        m_inner->set_position(row, col);
    }
    void set_formula(ss::formula_grammar_t grammar, std::string_view formula) override {
        m_inner->set_formula(grammar, formula);
    }
    void set_shared_formula_index(std::size_t index) override { m_inner->set_shared_formula_index(index); }
    void set_result_string(std::string_view value) override { m_inner->set_result_string(value); }
    void set_result_value(double value) override { m_inner->set_result_value(value); }
    void set_result_bool(bool value) override { m_inner->set_result_bool(value); }
    void set_result_empty() override { m_inner->set_result_empty(); }
    void commit() override { m_inner->commit(); }

private:
    GivenPlaces& m_given;
    ss::iface::import_formula* m_inner = nullptr;
};

class TrackingArrayFormula final : public ss::iface::import_array_formula {
public:
    explicit TrackingArrayFormula(GivenPlaces& given) : m_given(given) {}
    ss::iface::import_array_formula* wrap(ss::iface::import_array_formula* inner) {
        m_inner = inner;
        return inner == nullptr ? nullptr : this;
    }
    // The whole range is noted here, once, which is why the result setters below only forward
    // their values.
    void set_range(const ss::range_t& range) override {
        m_given.noteRange(range.first.row, range.first.column, range.last.row, range.last.column);
        m_inner->set_range(range);
    }
    void set_formula(ss::formula_grammar_t grammar, std::string_view formula) override {
        m_inner->set_formula(grammar, formula);
    }
    void set_result_string(ss::row_t row, ss::col_t col, std::string_view value) override {
        m_inner->set_result_string(row, col, value);
    }
    void set_result_value(ss::row_t row, ss::col_t col, double value) override {
        m_inner->set_result_value(row, col, value);
    }
    void set_result_bool(ss::row_t row, ss::col_t col, bool value) override {
        m_inner->set_result_bool(row, col, value);
    }
    void set_result_empty(ss::row_t row, ss::col_t col) override { m_inner->set_result_empty(row, col); }
    void commit() override { m_inner->commit(); }

private:
    GivenPlaces& m_given;
    ss::iface::import_array_formula* m_inner = nullptr;
};

// A sheet of the model as the importer fills it, noting the places it gives
// something and which cells were given as dates: an .ods date cell arrives as
// a date, and the model keeps only its number.
class TrackingSheet final : public ss::iface::import_sheet {
public:
    explicit TrackingSheet(ss::iface::import_sheet& inner) : m_inner(inner) {}

    std::unordered_set<CellKey> dates;
    GivenPlaces given;

    ss::iface::import_sheet_view* get_sheet_view() override { return m_inner.get_sheet_view(); }
    ss::iface::import_sheet_properties* get_sheet_properties() override {
        return m_inner.get_sheet_properties();
    }
    ss::iface::import_data_table* get_data_table() override { return m_inner.get_data_table(); }
    ss::iface::import_auto_filter* get_auto_filter() override { return m_inner.get_auto_filter(); }
    ss::iface::import_table* get_table() override { return m_inner.get_table(); }
    ss::iface::import_conditional_format* get_conditional_format() override {
        return m_inner.get_conditional_format();
    }
    ss::iface::import_named_expression* get_named_expression() override {
        return m_inner.get_named_expression();
    }
    ss::iface::import_array_formula* get_array_formula() override {
        return m_arrayFormula.wrap(m_inner.get_array_formula());
    }
    ss::iface::import_formula* get_formula() override { return m_formula.wrap(m_inner.get_formula()); }
    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override {
        forget(row, col);
        m_inner.set_auto(row, col, s);
    }
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t sindex) override {
        forget(row, col);
        m_inner.set_string(row, col, sindex);
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override {
        forget(row, col);
        m_inner.set_value(row, col, value);
    }
    void set_bool(ss::row_t row, ss::col_t col, bool value) override {
        forget(row, col);
        m_inner.set_bool(row, col, value);
    }
    void set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int hour, int minute,
                       double second) override {
        dates.insert(keyOf(row, col));
        given.note(row, col);
        m_inner.set_date_time(row, col, year, month, day, hour, minute, second);
    }
    // A format alone gives a cell no value, so neither form of set_format notes a place. Noting
    // whole formatted ranges would only fill the list with empty cells or push it over Limit.
    void set_format(ss::row_t row, ss::col_t col, std::size_t xf) override {
        m_inner.set_format(row, col, xf);
    }
    void set_format(ss::row_t rowStart, ss::col_t colStart, ss::row_t rowEnd, ss::col_t colEnd,
                    std::size_t xf) override {
        m_inner.set_format(rowStart, colStart, rowEnd, colEnd, xf);
    }
    void fill_down_cells(ss::row_t row, ss::col_t col, ss::row_t size) override {
        // The cell being copied and the size cells below it are noted: row 4 with size 3 notes
        // rows 4 to 7.
        given.noteRange(row, col, row + size, col);
        m_inner.fill_down_cells(row, col, size);
    }
    ss::range_size_t get_sheet_size() const override { return m_inner.get_sheet_size(); }

private:
    // A cell given again as something else is no date any more; most sheets
    // have no date given as such, and their cells need no look-up.
    void forget(ss::row_t row, ss::col_t col) {
        given.note(row, col);
        if (!dates.empty())
            dates.erase(keyOf(row, col));
    }

    ss::iface::import_sheet& m_inner;
    // Both wrappers hold a reference to given, which is declared above them and so exists first. A
    // copied or moved sheet would leave them writing into the old one; the factory therefore keeps
    // its sheets behind pointers.
    TrackingFormula m_formula{given};
    TrackingArrayFormula m_arrayFormula{given};
};

// Creates sheets in the model as its base class does, but hands the importer a TrackingSheet in
// place of each. After the import it answers what those wrappers noted, by sheet index.
class TrackingFactory final : public ss::import_factory {
public:
    explicit TrackingFactory(ss::document& doc) : ss::import_factory(doc) {
        // Saved results are read as they are; nothing is computed.
        set_recalc_formula_cells(false);
        set_formula_error_policy(ss::formula_error_policy_t::skip);
    }

    ss::iface::import_sheet* append_sheet(ss::sheet_t index, std::string_view name) override {
        return wrap(ss::import_factory::append_sheet(index, name), index);
    }
    ss::iface::import_sheet* get_sheet(std::string_view name) override {
        // The index is not known here, and -1 leaves m_byIndex alone. A sheet appended earlier
        // still gets its existing wrapper, because m_wrappers goes by the model's sheet pointer.
        return wrap(ss::import_factory::get_sheet(name), -1);
    }
    ss::iface::import_sheet* get_sheet(ss::sheet_t index) override {
        return wrap(ss::import_factory::get_sheet(index), index);
    }

    // The cells given as dates on a sheet; null when none were.
    const std::unordered_set<CellKey>* datesOf(ss::sheet_t index) const {
        const auto it = m_byIndex.find(index);
        return it == m_byIndex.end() ? nullptr : &it->second->dates;
    }
    // The places given something on a sheet, in place order, each once; null
    // when they are not known.
    const std::vector<CellKey>* givenOf(ss::sheet_t index) {
        const auto it = m_byIndex.find(index);
        if (it == m_byIndex.end() || !it->second->given.complete)
            return nullptr;
        // Sorts and thins out the wrapper's own list rather than a copy. Keys for row 1 column 0,
        // row 0 column 2 and row 1 column 0 again become two, row 0 first. Call it once the import
        // is over: later notes would be appended out of order, and the pointer returned lives only
        // as long as the factory.
        std::vector<CellKey>& keys = it->second->given.keys;
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        return &keys;
    }

private:
    ss::iface::import_sheet* wrap(ss::iface::import_sheet* inner, ss::sheet_t index) {
        if (inner == nullptr)
            return nullptr;
        // The same model sheet must lead to the same wrapper each time, or dates and places noted
        // through one look-up would be missing from the next. A first look-up creates an empty
        // entry, which is filled just below.
        auto& w = m_wrappers[inner];
        if (!w)
            w = std::make_unique<TrackingSheet>(*inner);
        if (index >= 0)
            m_byIndex[index] = w.get();
        return w.get();
    }

    std::map<ss::iface::import_sheet*, std::unique_ptr<TrackingSheet>> m_wrappers;
    std::map<ss::sheet_t, TrackingSheet*> m_byIndex;
};

// Day 0 is 30 December 1899, so 1 January 1900 is day 2 and 1 January 1904 is day 1462. Earlier
// dates come out negative.
std::int64_t daysSinceOleEpoch(int year, int month, int day) {
    using namespace std::chrono;
    const sys_days d{std::chrono::year{year} / month / day};
    const sys_days epoch{std::chrono::year{1899} / December / 30};
    return (d - epoch).count();
}

class OrcusBook;

class OrcusSheet final : public Sheet {
public:
    OrcusSheet(const OrcusBook& book, ss::sheet_t index) : m_book(book), m_index(index) {}

    std::string name() const override;
    std::int32_t firstRow() const override;
    std::int32_t firstColumn() const override;
    std::int32_t lastRow() const override;
    std::int32_t lastColumn() const override;
    Cell cell(std::int32_t row, std::int32_t column) const override;
    Place scan(Place from, std::size_t budget,
               const std::function<bool(Place, const Cell&)>& take) const override;

private:
    const OrcusBook& m_book;
    ss::sheet_t m_index;
};

class OrcusBook final : public Book {
public:
    // numberFormatIds: the cell formats name their number formats by the
    // file's own format identifiers (.xlsx), whose built-in ones tell dates
    // without a code. An .ods has no such identifiers; its dates arrive as
    // dates.
    explicit OrcusBook(bool numberFormatIds)
        : m_doc(ss::range_size_t{MaxRows, MaxColumns}), m_factory(m_doc), m_numberFormatIds(numberFormatIds) {
    }

    ss::iface::import_factory& factory() { return m_factory; }

    // After the import: the sheets, the date offset and the number formats.
    void finish() {
        const orcus::date_time_t origin = m_doc.get_origin_date();
        // An origin with a zero part counts as not given, and the offset stays 0.
        if (origin.year > 0 && origin.month > 0 && origin.day > 0)
            m_originDays = static_cast<double>(daysSinceOleEpoch(origin.year, origin.month, origin.day));
        const ss::styles& styles = m_doc.get_styles();
        // The flag sits in the loop condition, so without number format identifiers no codes are
        // gathered; dateFormat answers false in that case before it would look at them.
        for (std::size_t i = 0; m_numberFormatIds && i < styles.get_number_format_count(); ++i) {
            if (const ss::number_format_t* nf = styles.get_number_format(i))
                m_formatCodes[nf->identifier] = std::string(nf->format_string);
        }
        for (std::size_t i = 0; i < m_doc.get_sheet_count(); ++i) {
            // Each sheet keeps a reference to this book, so the book has to stay where it is; its
            // creators hold it by unique_ptr.
            m_sheets.push_back(std::make_unique<OrcusSheet>(*this, static_cast<ss::sheet_t>(i)));
            // Kept in step with m_sheets, one entry per sheet and null where the places are not
            // known. Fetching the lists here does the sorting once and lets scan work on a const
            // book.
            m_given.push_back(m_factory.givenOf(static_cast<ss::sheet_t>(i)));
        }
        if (m_sheets.empty())
            throw BookError("çalışma kitabında hiç çalışma sayfası yok");
    }

    int sheetCount() const override { return static_cast<int>(m_sheets.size()); }
    const Sheet& sheet(int index) const override { return *m_sheets.at(static_cast<std::size_t>(index)); }

    const ss::document& document() const { return m_doc; }
    const std::unordered_set<CellKey>* datesOf(ss::sheet_t index) const { return m_factory.datesOf(index); }
    const std::vector<CellKey>* givenOf(ss::sheet_t index) const {
        return m_given.at(static_cast<std::size_t>(index));
    }
    double originDays() const { return m_originDays; }

    // Whether the cell format (xf) shows numbers as dates.
    bool dateFormat(std::size_t xf) const {
        if (!m_numberFormatIds)
            return false;
        // Many cells share one format, so the answer is worked out once per xf and remembered,
        // also for an xf the styles do not know. This writes to the map from a const method: one
        // book must not be read by several threads at the same time.
        const auto known = m_xfIsDate.find(xf);
        if (known != m_xfIsDate.end())
            return known->second;
        bool date = false;
        if (const ss::cell_format_t* cf = m_doc.get_styles().get_cell_format(xf)) {
            // The format's identifier: a built-in one has no code of its own.
            const auto code = m_formatCodes.find(cf->number_format);
            // With no code on record an empty one is passed, and the identifier alone decides: 14
            // is a date without a code, while 164 is one only if its code says so, as yyyy-mm-dd
            // does.
            date = isDateFormat(cf->number_format,
                                code == m_formatCodes.end() ? std::string_view{} : code->second);
        }
        m_xfIsDate.emplace(xf, date);
        return date;
    }

private:
    // The factory is built on this document, so the document has to be declared first: it is then
    // constructed before the factory and destroyed after it.
    ss::document m_doc;
    TrackingFactory m_factory;
    std::vector<std::unique_ptr<OrcusSheet>> m_sheets;
    std::vector<const std::vector<CellKey>*> m_given;
    double m_originDays = 0;
    bool m_numberFormatIds;
    std::unordered_map<std::size_t, std::string> m_formatCodes;
    mutable std::unordered_map<std::size_t, bool> m_xfIsDate;
};

std::string OrcusSheet::name() const {
    return std::string(m_book.document().get_sheet_name(m_index));
}

// The model counts rows from zero and Sheet from one, so 0 is free to mean a sheet that holds
// nothing. With data in B3:D10 the four bounds come out as first row 3, first column 2, last row
// 10 and last column 4.
std::int32_t OrcusSheet::firstRow() const {
    const ss::sheet* s = m_book.document().get_sheet(m_index);
    const ixion::abs_range_t r = s->get_data_range();
    return r.valid() ? r.first.row + 1 : 0;
}

std::int32_t OrcusSheet::firstColumn() const {
    const ss::sheet* s = m_book.document().get_sheet(m_index);
    const ixion::abs_range_t r = s->get_data_range();
    return r.valid() ? r.first.column + 1 : 0;
}

std::int32_t OrcusSheet::lastRow() const {
    const ss::sheet* s = m_book.document().get_sheet(m_index);
    const ixion::abs_range_t r = s->get_data_range();
    return r.valid() ? r.last.row + 1 : 0;
}

std::int32_t OrcusSheet::lastColumn() const {
    const ss::sheet* s = m_book.document().get_sheet(m_index);
    const ixion::abs_range_t r = s->get_data_range();
    return r.valid() ? r.last.column + 1 : 0;
}

Cell OrcusSheet::cell(std::int32_t row, std::int32_t column) const {
    const ixion::model_context& cx = m_book.document().get_model_context();
    // Row and column arrive counted from one. The model, the date keys and the cell formats all
    // count from zero, hence the same subtraction in three places.
    const ixion::abs_address_t at(m_index, row - 1, column - 1);
    const ixion::cell_access access = cx.get_cell_access(at);
    switch (access.get_value_type()) {
    case ixion::cell_value_t::string:
        return std::string(access.get_string_value());
    case ixion::cell_value_t::numeric: {
        const double value = access.get_numeric_value();
        const std::unordered_set<CellKey>* dates = m_book.datesOf(m_index);
        // A number is a date either because the importer gave it as one or because its cell format
        // shows it as one. The noted dates are tried first, and a hit there saves the format
        // look-up. No set and a set without this key mean the same.
        const bool date =
            (dates != nullptr && dates->count(keyOf(row - 1, column - 1)) != 0) ||
            m_book.dateFormat(m_book.document().get_sheet(m_index)->get_cell_format(row - 1, column - 1));
        if (date)
            return DateTime{value + m_book.originDays()};
        return value;
    }
    case ixion::cell_value_t::boolean:
        return access.get_boolean_value();
    case ixion::cell_value_t::error:
        return ErrorValue{std::string(ixion::get_formula_error_name(access.get_error_value()))};
    default:
        return Empty{};
    }
}

Place OrcusSheet::scan(Place from, std::size_t budget,
                       const std::function<bool(Place, const Cell&)>& take) const {
    // Visits only the noted places, so a sheet with two cells far apart costs two look-ups and not
    // a walk over the area between them. Without a usable list the base class's scan takes over.
    const std::vector<CellKey>* given = m_book.givenOf(m_index);
    if (given == nullptr)
        return Sheet::scan(from, budget, take);
    const CellKey start = keyOf(from.row - 1, from.column - 1);
    // The binary search lands on the first noted place at or after from, so from need not itself
    // hold anything.
    for (auto it = std::lower_bound(given->begin(), given->end(), start); it != given->end(); ++it) {
        // Undoes keyOf and goes back to counting from one: 0x200000003 is row 3, column 4.
        const Place at{static_cast<std::int32_t>(*it >> 32) + 1,
                       static_cast<std::int32_t>(*it & 0xFFFFFFFF) + 1};
        // The budget counts places looked at, including those that turn out empty. With a budget
        // of 2 and notes for A1, B1 and C1, the first two are read and C1 is returned, unread, as
        // the place to go on from. The wrap below zero does not matter, since the method returns
        // at once.
        if (budget-- == 0)
            return at;
        const Cell c = cellOrWhy(at.row, at.column);
        // Empty cells are not offered to take. When take refuses a cell, that cell's own place is
        // returned, so a scan resumed there offers it again and loses nothing.
        if (!std::holds_alternative<Empty>(c) && !take(at, c))
            return at;
    }
    return EndOfSheet;
}

// Comma-separated text into the model, cell by cell, as the spreadsheet's own
// text import would: a number becomes a number, anything else text.
class CsvCells {
public:
    CsvCells(ss::iface::import_sheet& sheet) : m_sheet(sheet) {}

    void begin_parse() {}
    void end_parse() {}
    void begin_row() { m_col = 0; }
    void end_row() {
        if (++m_row >= MaxRows)
            throw BookError("çok fazla satır (en çok " + std::to_string(MaxRows) + ")");
    }
    void cell(const char* p, std::size_t n, bool /*transient*/) {
        // Checked before the cell is stored, so a line that is too wide stops the import at its
        // first surplus field. The message adds one because m_row counts from zero.
        if (m_col >= MaxColumns)
            throw BookError(std::to_string(m_row + 1) + ". satırda çok fazla sütun (en çok " +
                            std::to_string(MaxColumns) + ")");
        // An empty field stores nothing but still moves the column on: a,,b fills columns 0 and 2.
        if (n > 0)
            m_sheet.set_auto(m_row, m_col, std::string_view(p, n));
        ++m_col;
    }

private:
    ss::iface::import_sheet& m_sheet;
    ss::row_t m_row = 0;
    ss::col_t m_col = 0;
};

} // namespace

namespace {

std::unique_ptr<Book> readThroughModel(std::string bytes, ArchiveKind kind, const BookLimits& limits) {
    // These two steps come before orcus is given the bytes, and outside the try below, so an error
    // they raise reaches the caller with its own wording.
    const std::vector<ArchiveEntry> entries = archiveEntries(bytes, limits);
    checkArchive(bytes, entries, kind);
    auto book = std::make_unique<OrcusBook>(kind == ArchiveKind::Xlsx);
    try {
        if (kind == ArchiveKind::Xlsx)
            orcus::orcus_xlsx(&book->factory()).read_stream(bytes);
        else
            orcus::orcus_ods(&book->factory()).read_stream(bytes);
    } catch (const std::exception& e) {
        // Whatever the importer throws leaves as a BookError, with its reason appended if it gave
        // one.
        const std::string why = e.what();
        throw BookError(why.empty() ? "çalışma kitabı bozuk" : "çalışma kitabı bozuk: " + why);
    }
    // Stays outside the try so that its own error about a workbook without sheets does not get the
    // prefix for damaged ones.
    book->finish();
    return book;
}

} // namespace

std::unique_ptr<Book> readArchiveBook(std::string bytes, ArchiveKind kind, const BookLimits& limits) {
    if (kind == ArchiveKind::Xlsx)
        return readXlsxBook(std::move(bytes), limits);
    return readThroughModel(std::move(bytes), kind, limits);
}

// Takes an .xlsx through orcus and its model, where readArchiveBook would send it to readXlsxBook.
std::unique_ptr<Book> readXlsxThroughModel(std::string bytes, const BookLimits& limits) {
    return readThroughModel(std::move(bytes), ArchiveKind::Xlsx, limits);
}

std::unique_ptr<Book> readCsvBook(std::string bytes, std::string sheetName, const BookLimits& limits) {
    // Whole lines of text only: a NUL byte or a line beyond the limit says this
    // is no comma-separated text.
    std::size_t line = 1;
    std::size_t lineStart = 0;
    // Runs one step past the last byte so that a final line without a line break is measured too.
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        const bool end = i == bytes.size() || bytes[i] == '\n' || bytes[i] == '\r';
        if (i < bytes.size() && bytes[i] == '\0')
            throw BookError(std::to_string(line) + ". satırda NUL karakteri var: bir metin dosyası değil");
        if (!end)
            continue;
        if (i - lineStart > limits.csvLineBytes)
            throw BookError(std::to_string(line) + ". satır çok uzun (en çok " +
                            std::to_string(limits.csvLineBytes) + " bayt)");
        // A CR with its LF ends one line, not two. In a, CR, LF, b the index moves from 1 to 2,
        // the count goes up once and the next line starts at 3. Without the step the line numbers
        // in the messages would run ahead.
        if (i < bytes.size() && bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        ++line;
        lineStart = i + 1;
    }
    // orcus's parser ends rows at LF only.
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A CR before an LF is dropped and a lone CR becomes an LF, so both kinds of line end
        // leave one LF. This also applies inside quoted fields.
        if (bytes[i] != '\r')
            text += bytes[i];
        else if (i + 1 >= bytes.size() || bytes[i + 1] != '\n')
            text += '\n';
    }
    bytes.clear();

    // False because plain text has no number formats: dateFormat then answers no for all its
    // cells.
    auto book = std::make_unique<OrcusBook>(false);
    ss::iface::import_sheet* sheet = book->factory().append_sheet(0, sheetName);
    if (sheet == nullptr)
        throw BookError("çalışma sayfası oluşturulamadı");
    CsvCells cells(*sheet);
    orcus::csv::parser_config config;
    config.delimiters = std::string(1, ',');
    config.text_qualifier = '"';
    // Spaces around a field are kept and reach set_auto as part of it.
    config.trim_cell_value = false;
    try {
        // The parser works on the buffer of text and calls back into cells, so both have to
        // outlive this call.
        orcus::csv_parser<CsvCells>(text.data(), text.size(), cells, config).parse();
    } catch (const BookError&) {
        // The row and column limits in CsvCells raise errors that already say what is wrong; the
        // handler below would put a misleading prefix before them.
        throw;
    } catch (const std::exception& e) {
        throw BookError(std::string("virgülle ayrılmış metin bozuk: ") + e.what());
    }
    // No orcus file importer runs here to close the import, so it is done by hand, before finish
    // reads the document.
    book->factory().finalize();
    book->finish();
    return book;
}

} // namespace standins::sheet
