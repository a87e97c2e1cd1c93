// .xlsx read by a reader of our own over orcus's XML parser and the package's
// own members, into a compact list of the cells that hold something.
//
// orcus's xlsx import and its document model took about 0.9 s for a sheet of
// 100,000 rows and nine columns, and the check of every part before it
// another 0.3 s: the import alone, with a sheet that keeps nothing, was 0.5 s
// (its namespace-aware parser and the cell addresses it resolves). This
// reader parses each part once with orcus's plain SAX parser, checking it as
// it goes (about 0.3 s for the same sheet), and keeps 24 bytes a cell.
#include "Archive.h"
#include "Book.h"
#include "DateFormat.h"
#include "XmlPart.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

namespace standins::sheet {
namespace {

using xml::Ns;

// --- package paths -------------------------------------------------------

// The folder of a part, with its slash ("xl/" for "xl/workbook.xml").
std::string_view folderOf(std::string_view part) {
    // A name without a slash lies at the package root and has an empty folder.
    const std::size_t slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : part.substr(0, slash + 1);
}

// The relationships part of a part ("xl/_rels/workbook.xml.rels").
std::string relationshipsOf(std::string_view part) {
    // The empty name stands for the package itself and gives "_rels/.rels", which is how
    // readXlsxBook starts.
    const std::string_view folder = folderOf(part);
    return std::string(folder) + "_rels/" + std::string(part.substr(folder.size())) + ".rels";
}

// A relationship's target as a member name: relative to the folder of the
// part that names it, or from the package root when it starts with '/'.
std::string resolveTarget(std::string_view fromFolder, std::string_view target) {
    // "xl/" with "../docProps/app.xml" joins to "xl/../docProps/app.xml"; the ".." takes "xl" off
    // again and "docProps/app.xml" remains.
    std::string path = target.starts_with('/') ? std::string(target.substr(1))
                                               : std::string(fromFolder) + std::string(target);
    // Views into path, which must stay unchanged until they are joined below.
    std::vector<std::string_view> parts;
    std::string_view rest = path;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // A ".." above the root is dropped, so "/../a.xml" is still "a.xml".
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (const std::string_view p : parts) {
        if (!out.empty())
            out += '/';
        out += p;
    }
    return out;
}

// Just the last segment of the type's address is compared, whatever stands before it. The slash
// test keeps a longer word with the same ending from matching, and the size test keeps the index
// in range.
bool typeIs(std::string_view type, std::string_view last) {
    return type.size() > last.size() && type.ends_with(last) && type[type.size() - last.size() - 1] == '/';
}

// --- small values ----------------------------------------------------------

std::string_view trimmed(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

std::optional<double> parseNumber(std::string_view s) {
    s = trimmed(s);
    // from_chars accepts neither a leading plus nor white space, so both go first. It ignores the
    // locale: the decimal sign is a point everywhere.
    if (s.starts_with('+'))
        s.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text has to be used up: "12a" is refused, not read as 12. A value out of range,
    // such as 1e999, is refused through ec.
    if (ec != std::errc() || end != s.data() + s.size() || s.empty())
        return std::nullopt;
    return v;
}

// Stricter than parseNumber: a leading plus is refused. For an unsigned Int so is a minus, and a
// value that does not fit gives nothing rather than wrapping.
template <class Int> std::optional<Int> parseInteger(std::string_view s) {
    s = trimmed(s);
    Int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty())
        return std::nullopt;
    return v;
}

// "B12" into its place.
std::optional<Place> parseReference(std::string_view ref) {
    std::size_t i = 0;
    std::int32_t column = 0;
    // Four letters at most reach 475,254, far from overflowing; a fifth letter is left to the
    // digit loop, which refuses it.
    for (; i < ref.size() && i < 4; ++i) {
        const char c = ref[i];
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper < 'A' || upper > 'Z')
            break;
        // Base 26 with digits from 1 to 26 and no zero: "AB" is 1 * 26 + 2 = 28.
        column = column * 26 + (upper - 'A' + 1);
    }
    // There must be a letter and then a digit, so "12", "B" and "$B$12" are refused. Seven digits
    // at most keep the row below 10,000,000 and the sum within 32 bits.
    if (i == 0 || column > MaxColumns || i == ref.size() || ref.size() - i > 7)
        return std::nullopt;
    std::int32_t row = 0;
    for (; i < ref.size(); ++i) {
        if (ref[i] < '0' || ref[i] > '9')
            return std::nullopt;
        row = row * 10 + (ref[i] - '0');
    }
    if (row < 1 || row > MaxRows)
        return std::nullopt;
    return Place{row, column};
}

// A text as the file keeps it: a character XML cannot carry (a carriage
// return, most control characters) is written "_xHHHH_" with its UTF-16 code
// in hexadecimal, and "_x005F_" stands for the underscore that would start
// such a form. Anything else of that look is taken as it stands.
void decodeEscapes(std::string& text) {
    // A text without the opening pair is left as it is, without building a copy.
    if (text.find("_x") == std::string::npos)
        return;
    // Gives the code of a complete seven-character form starting at this byte, or nothing. Reading
    // past the end is ruled out first, so the caller may ask for any position.
    const auto unit = [&](std::size_t at) -> std::optional<std::uint32_t> {
        if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
            return std::nullopt;
        std::uint32_t v = 0;
        for (std::size_t i = at + 2; i < at + 6; ++i) {
            const char c = text[i];
            const int d = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
            if (d < 0)
                return std::nullopt;
            v = v * 16 + static_cast<std::uint32_t>(d);
        }
        return v;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::optional<std::uint32_t> u = unit(i);
        std::size_t used = 7;
        // A character beyond 0xFFFF is written as two forms in a row. For "_xD83D__xDE00_" the sum
        // is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and 14 bytes are used up.
        if (u && *u >= 0xD800 && *u <= 0xDBFF) {
            const std::optional<std::uint32_t> low = unit(i + 7);
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                u = 0x10000 + ((*u - 0xD800) << 10) + (*low - 0xDC00);
                used = 14;
            } else {
                // Half of a pair is no character and has no valid UTF-8 form, so the text is kept
                // as written.
                u.reset();
            }
        } else if (u && *u >= 0xDC00 && *u <= 0xDFFF) {
            u.reset();
        }
        if (!u) {
            // One byte is copied at a time. Longer UTF-8 characters pass through unharmed, as an
            // underscore does not occur inside them.
            out += text[i++];
            continue;
        }
        // From here the code is written as UTF-8 in one to four bytes: "_x00E9_" becomes C3 A9.
        const std::uint32_t c = *u;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        // Going past the whole form means a decoded underscore is not looked at again:
        // "_x005F_x000D_" ends as the plain text "_x000D_".
        i += used;
    }
    text = std::move(out);
}

// An ISO 8601 date and time ("2021-03-05T08:07:09", a date or a time of day
// alone) in days since 1899-12-30.
std::optional<double> parseIsoDate(std::string_view s) {
    s = trimmed(s);
    // The Z is dropped without moving the time. A numeric offset such as "+02:00" is not
    // understood and makes the whole text fail.
    if (s.ends_with('Z'))
        s.remove_suffix(1);
    // These values are day 0, so a time alone, which has to begin with 'T', gives a bare fraction:
    // "T06:00" is 0.25.
    int y = 1899, mo = 12, d = 30, h = 0, mi = 0;
    double sec = 0;
    // Takes exactly n characters as a number and moves the view on, but just when that works. The
    // chained conditions below stop at the first piece that does not fit.
    const auto field = [&](std::string_view& in, std::size_t n, int& out) {
        if (in.size() < n)
            return false;
        const auto v = parseInteger<int>(in.substr(0, n));
        if (!v)
            return false;
        out = *v;
        in.remove_prefix(n);
        return true;
    };
    const auto expect = [](std::string_view& in, char c) {
        if (in.empty() || in.front() != c)
            return false;
        in.remove_prefix(1);
        return true;
    };
    std::string_view in = s;
    if (!in.starts_with('T')) {
        if (!field(in, 4, y) || !expect(in, '-') || !field(in, 2, mo) || !expect(in, '-') || !field(in, 2, d))
            return std::nullopt;
    }
    if (!in.empty()) {
        if (!expect(in, 'T') || !field(in, 2, h) || !expect(in, ':') || !field(in, 2, mi))
            return std::nullopt;
        // Seconds may be left out. When present, all the rest of the text is read as one number,
        // which lets in fractions such as "09.5".
        if (!in.empty()) {
            if (!expect(in, ':'))
                return std::nullopt;
            const auto v = parseNumber(in);
            // Values from 60 up to 61 are let through, which leaves room for a leap second.
            if (!v || *v < 0 || *v >= 61)
                return std::nullopt;
            sec = *v;
        }
    }
    using namespace std::chrono;
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // ok() knows the length of each month, so 30 February is refused here.
    if (!ymd.ok() || h > 23 || mi > 59)
        return std::nullopt;
    const auto days = (sys_days{ymd} - sys_days{year{1899} / December / 30}).count();
    // "2021-03-05T06:00:00" is 44260 days and 21,600 of 86,400 seconds: 44260.25.
    return static_cast<double>(days) + ((h * 60.0 + mi) * 60.0 + sec) / 86400.0;
}

// --- the parts ---------------------------------------------------------------

struct Relationship {
    std::string type;
    std::string target; // a member name
};

class Relationships final : public xml::PartHandler<Relationships> {
public:
    explicit Relationships(std::string_view fromFolder) : m_folder(fromFolder) {}

    std::map<std::string, Relationship, std::less<>> byId;

    void open(Ns ns, std::string_view name) {
        // When an element opens, depth already counts it: the root is 1 and its direct children
        // are 2.
        if (ns != Ns::PackageRelationships || name != "Relationship" || depth() != 2)
            return;
        // An external target is an address outside the package; resolved as a path it would name a
        // member that does not exist.
        if (attributeOf(Ns::None, "TargetMode").value_or("") == "External")
            return;
        const auto id = attributeOf(Ns::None, "Id");
        const auto type = attributeOf(Ns::None, "Type");
        const auto target = attributeOf(Ns::None, "Target");
        // An entry lacking any of the three attributes is passed over. Of two with the same Id the
        // later stands.
        if (id && type && target)
            byId[std::string(*id)] = {std::string(*type), resolveTarget(m_folder, *target)};
    }
    void close(Ns, std::string_view) {}
    void text(std::string_view) {}

    // The first match in the order of the ids as text, where "rId10" comes before "rId2", or null.
    // The pointer lasts as long as this object and its map entry.
    const Relationship* ofType(std::string_view last) const {
        for (const auto& [id, r] : byId) {
            if (typeIs(r.type, last))
                return &r;
        }
        return nullptr;
    }

private:
    std::string m_folder;
};

struct SheetEntry {
    std::string name;
    // The id to look up in Relationships::byId, not a path.
    std::string relationship;
};

class WorkbookPart final : public xml::PartHandler<WorkbookPart> {
public:
    // In the workbook's own order, which becomes the index of each sheet in the book.
    std::vector<SheetEntry> sheets;
    bool date1904 = false;

    void open(Ns ns, std::string_view name) {
        if (ns != Ns::Main)
            return;
        if (depth() == 2 && name == "workbookPr") {
            const std::string_view v = attributeOf(Ns::None, "date1904").value_or("");
            date1904 = v == "1" || v == "true";
        } else if (depth() == 2 && name == "sheets") {
            m_inSheets = true;
        } else if (depth() == 3 && m_inSheets && name == "sheet") {
            // Missing attributes are kept as empty texts instead of dropping the sheet;
            // readXlsxBook then looks the id up and throws if nothing is found.
            sheets.push_back({std::string(attributeOf(Ns::None, "name").value_or("")),
                              std::string(attributeOf(Ns::Relationships, "id").value_or(""))});
        }
    }
    void close(Ns, std::string_view name) {
        // On closing, depth no longer counts the element, so a child of the root closes at 1
        // although it opened at 2.
        if (depth() == 1 && name == "sheets")
            m_inSheets = false;
    }
    void text(std::string_view) {}

private:
    bool m_inSheets = false;
};

// Which cell formats show their numbers as dates.
class StylesPart final : public xml::PartHandler<StylesPart> {
public:
    // Indexed by a cell's s attribute, in the order of the <xf> elements of cellXfs.
    std::vector<bool> xfIsDate;

    void open(Ns ns, std::string_view name) {
        if (ns != Ns::Main)
            return;
        // <xf> occurs in cellStyleXfs as well; remembering which list is open keeps those out of
        // the numbering.
        if (depth() == 2)
            m_list = name == "numFmts" ? List::Formats : name == "cellXfs" ? List::Cells : List::None;
        else if (depth() == 3 && m_list == List::Formats && name == "numFmt") {
            const auto id = parseInteger<std::size_t>(attributeOf(Ns::None, "numFmtId").value_or(""));
            if (id)
                m_codes[*id] = std::string(attributeOf(Ns::None, "formatCode").value_or(""));
        } else if (depth() == 3 && m_list == List::Cells && name == "xf") {
            // An unreadable id still takes a slot, as format 0. Leaving it out would shift every
            // later format against the cells' numbers.
            m_xfFormats.push_back(
                parseInteger<std::size_t>(attributeOf(Ns::None, "numFmtId").value_or("")).value_or(0));
        }
    }
    void close(Ns, std::string_view) {
        if (depth() == 1)
            m_list = List::None;
    }
    void text(std::string_view) {}

    // Call once, after the part is parsed: the codes are joined to the formats only when both
    // lists are complete, and the results are appended. An id without a code in the file is judged
    // with an empty one.
    void finishFormats() {
        for (const std::size_t id : m_xfFormats) {
            const auto code = m_codes.find(id);
            xfIsDate.push_back(isDateFormat(id, code == m_codes.end() ? std::string_view{} : code->second));
        }
    }

private:
    enum class List { None, Formats, Cells };
    List m_list = List::None;
    std::unordered_map<std::size_t, std::string> m_codes;
    std::vector<std::size_t> m_xfFormats;
};

// The text of a string item: its <t>, or the <t> of each run; phonetic
// hints (<rPh>) are no part of it.
class SharedStringsPart final : public xml::PartHandler<SharedStringsPart> {
public:
    // A shared-text cell names its string by position here.
    std::vector<std::string> strings;

    void open(Ns ns, std::string_view name) {
        const std::size_t d = depth();
        // Names of the open elements by depth; nothing below level 4 matters, so deeper ones are
        // not noted.
        if (d < m_path.size())
            m_path[d] = ns == Ns::Main ? name : std::string_view{};
        if (ns != Ns::Main)
            return;
        if (d == 2 && name == "si") {
            // An empty item still gets its string, or the numbers of all later ones would be
            // wrong.
            strings.emplace_back();
        } else if (name == "t" && !strings.empty() && m_path[2] == "si" &&
                   (d == 3 || (d == 4 && m_path[3] == "r"))) {
            // <si><t> is at depth 3 and <si><r><t> at 4. A <t> inside <rPh> is at 4 too, but its
            // parent is not "r".
            m_collect = true;
        }
    }
    void close(Ns, std::string_view) { m_collect = false; }
    void text(std::string_view s) {
        // Appended, since one item may bring its text in several runs or pieces.
        if (m_collect)
            strings.back() += s;
    }

private:
    std::array<std::string_view, 5> m_path{};
    bool m_collect = false;
};

// --- the sheets --------------------------------------------------------------

// Date counts in the workbook's date system, AbsoluteDate (an ISO 8601 cell)
// from 1899-12-30 whatever the system.
enum class Kind : std::uint8_t { Number, Date, AbsoluteDate, SharedText, OwnText, Bool, Error };

// The order of the fields keeps this at 24 bytes: 8 for the place, 1 for the kind with 3 of
// padding, 4 for the index and 8 for the number.
struct Stored {
    Place place;
    Kind kind;
    std::uint32_t index; // a text, or the truth of a Bool
    double number;
};

struct SheetCells {
    std::vector<Stored> cells; // in place order, one per place
    // Texts written in the sheet itself, found through Stored::index; shared ones stay with the
    // book.
    std::vector<std::string> texts;
    std::int32_t firstColumn = 0;
    std::int32_t lastColumn = 0;
};

// Follows a sheet's XML as a small state machine. startRow and startCell settle the place and
// type, text gathers the content, and endCell checks it and stores the cell. m_path remembers the
// open elements by depth, so that a known name in the wrong spot is ignored. finishCells has to
// run once the parse is over.
class SheetPart final : public xml::PartHandler<SheetPart> {
public:
    // The shared texts and the date flags are held by reference and read while parsing, so both
    // must be filled beforehand and outlive this handler.
    SheetPart(SheetCells& out, const std::vector<std::string>& shared, const std::vector<bool>& xfIsDate)
        : m_out(out), m_shared(shared), m_xfIsDate(xfIsDate) {}

    // Room for as many cells as the part could hold (the shortest cell,
    // "<c><v>1</v></c>", takes 15 bytes), so that the list is never copied
    // as it grows; pages that stay untouched cost nothing.
    void expect(std::size_t partBytes) {
        // A part of 15,000,000 bytes reserves 1,000,000 cells. The cap of 67,108,864 cells limits
        // the request to 1.5 GiB; beyond it the list would simply grow.
        m_out.cells.reserve(std::min<std::size_t>(partBytes / 15, 1u << 26));
    }

    void open(Ns ns, std::string_view name) {
        const std::size_t d = depth();
        // The deepest element wanted is the <t> of an inline run: worksheet, sheetData, row, c,
        // is, r and t make level 7, the last of the eight slots.
        if (d >= m_path.size())
            return;
        const Element e = ns == Ns::Main ? elementOf(name) : Element::Other;
        m_path[d] = e;
        switch (e) {
        case Element::Row:
            if (d == 3 && m_path[2] == Element::SheetData && m_path[1] == Element::Worksheet)
                startRow();
            break;
        case Element::Cell:
            if (d == 4 && m_path[3] == Element::Row && m_inRow)
                startCell();
            break;
        case Element::Value:
            if (d == 5 && m_path[4] == Element::Cell && m_inCell) {
                // Tells an empty <v/> from none at all. The buffer starts afresh, so a second <v>
                // in one cell replaces the first.
                m_hasValue = true;
                m_value.clear();
                m_collect = true;
            }
            break;
        case Element::Inline:
            if (d == 5 && m_path[4] == Element::Cell && m_inCell) {
                m_hasInline = true;
                m_inline.clear();
            }
            break;
        case Element::Text:
            // Phonetic text is left out here as well: its parent is noted as Other, not Run.
            if (m_inCell && m_path[5] == Element::Inline && (d == 6 || (d == 7 && m_path[6] == Element::Run)))
                m_collectInline = true;
            break;
        default:
            break;
        }
    }

    void close(Ns, std::string_view) {
        // The closing element is no longer counted in depth, hence the 1 to reach the slot it took
        // when it opened.
        const std::size_t d = depth() + 1;
        if (d >= m_path.size())
            return;
        switch (m_path[d]) {
        case Element::Value:
        case Element::Text:
            m_collect = false;
            m_collectInline = false;
            break;
        case Element::Cell:
            if (d == 4 && m_inCell)
                endCell();
            break;
        case Element::Row:
            if (d == 3)
                m_inRow = false;
            break;
        default:
            break;
        }
        m_path[d] = Element::Other;
    }

    void text(std::string_view s) {
        // The parser may deliver one value in several pieces, so they are joined and judged in
        // endCell.
        if (m_collect)
            m_value += s;
        else if (m_collectInline)
            m_inline += s;
    }

    // After the part: the cells in place order, the last of any place given
    // twice, and the columns they span.
    void finishCells() {
        std::vector<Stored>& cells = m_out.cells;
        if (!m_ordered) {
            // The sort must be stable: equal places keep their order in the file, and the loop
            // keeps the last of each group. B2=1, A1=5, B2=7 becomes A1=5, B2=7.
            std::stable_sort(cells.begin(), cells.end(),
                             [](const Stored& a, const Stored& b) { return a.place < b.place; });
            std::vector<Stored> kept;
            kept.reserve(cells.size());
            for (std::size_t i = 0; i < cells.size(); ++i) {
                if (i + 1 < cells.size() && cells[i + 1].place == cells[i].place)
                    continue;
                kept.push_back(cells[i]);
            }
            cells.swap(kept);
        }
        for (const Stored& c : cells) {
            // Place order goes by row first, so the outer columns are not at the ends of the list
            // and each cell is looked at. Zero means none yet.
            if (m_out.firstColumn == 0 || c.place.column < m_out.firstColumn)
                m_out.firstColumn = c.place.column;
            m_out.lastColumn = std::max(m_out.lastColumn, c.place.column);
        }
    }

private:
    enum class Element : std::uint8_t { Other, Worksheet, SheetData, Row, Cell, Value, Inline, Text, Run };

    // Every element of a sheet comes here: by length first, most are one letter.
    static Element elementOf(std::string_view name) {
        switch (name.size()) {
        case 1:
            switch (name[0]) {
            case 'c':
                return Element::Cell;
            case 'v':
                return Element::Value;
            case 't':
                return Element::Text;
            case 'r':
                return Element::Run;
            default:
                return Element::Other;
            }
        case 2:
            return name == "is" ? Element::Inline : Element::Other;
        case 3:
            return name == "row" ? Element::Row : Element::Other;
        case 9:
            return name == "sheetData"   ? Element::SheetData
                   : name == "worksheet" ? Element::Worksheet
                                         : Element::Other;
        default:
            return Element::Other;
        }
    }

    // Being noreturn, it lets callers use an optional right after the check. The message names
    // m_place, so it is for use once startCell has set the place.
    [[noreturn]] void bad(const std::string& what) const {
        throw BookError(std::to_string(m_place.row) + ". satır, " + std::to_string(m_place.column) +
                        ". sütun: " + what);
    }

    void startRow() {
        m_inRow = true;
        if (const auto r = attributeOf(Ns::None, "r")) {
            const auto row = parseInteger<std::int32_t>(*r);
            if (!row || *row < 1 || *row > MaxRows)
                throw BookError("satır numarası geçersiz: '" + std::string(*r) + "'");
            // A given number moves the count: after a row with r="5", one without r is row 6.
            m_row = *row;
        } else {
            // Tested before counting on, so the number does not go past MaxRows.
            if (m_row >= MaxRows)
                throw BookError("çok fazla satır (en çok " + std::to_string(MaxRows) + ")");
            ++m_row;
        }
        // The first cell without an address in this row is then put in column 1.
        m_column = 0;
    }

    void startCell() {
        m_inCell = true;
        m_hasValue = false;
        m_hasInline = false;
        // One look at the attributes: r, t and s, none with a prefix.
        std::optional<std::string_view> r, t, s;
        forEachAttribute([&](std::string_view prefix, std::string_view name, std::string_view value) {
            if (name.size() != 1 || !prefix.empty())
                return;
            switch (name[0]) {
            case 'r':
                r = value;
                break;
            case 't':
                t = value;
                break;
            case 's':
                s = value;
                break;
            default:
                break;
            }
        });
        if (r) {
            const auto place = parseReference(*r);
            if (!place)
                throw BookError("hücre adresi geçersiz: '" + std::string(*r) + "'");
            m_place = *place;
        } else {
            if (m_column >= MaxColumns)
                throw BookError(std::to_string(m_row) + ". satırda çok fazla sütun (en çok " +
                                std::to_string(MaxColumns) + ")");
            m_place = {m_row, m_column + 1};
        }
        // A cell without an address follows the one before it: after "C4" comes column 4.
        m_column = m_place.column;
        // 's' is taken by shared texts, so "str", a formula's text, is kept as 'f'.
        static constexpr std::pair<std::string_view, char> Types[] = {
            {"n", 'n'}, {"s", 's'}, {"str", 'f'}, {"inlineStr", 'i'}, {"b", 'b'}, {"e", 'e'}, {"d", 'd'}};
        const std::string_view type = t.value_or("n");
        const auto known =
            std::find_if(std::begin(Types), std::end(Types), [&](const auto& p) { return p.first == type; });
        // How to read the value hangs on the type, so an unknown one ends the reading instead of
        // guessing.
        if (known == std::end(Types))
            bad("tanınmayan hücre türü '" + std::string(type) + "'");
        m_type = known->second;
        // A missing or unreadable format number counts as format 0.
        m_xf = s ? parseInteger<std::size_t>(*s).value_or(0) : 0;
    }

    // Cells without content return early and leave no entry, so the list has what holds something.
    // The others are checked against their type, and a value that does not fit throws with the
    // cell's place.
    void endCell() {
        m_inCell = false;
        Stored c{m_place, Kind::Number, 0, 0};
        switch (m_type) {
        case 'n': {
            if (!m_hasValue || trimmed(m_value).empty())
                return; // a format alone, or a formula without a saved result
            const auto v = parseNumber(m_value);
            if (!v)
                bad("'" + m_value + "' bir sayı değil");
            c.number = *v;
            // A format number beyond the list, or a workbook without styles, leaves a plain
            // number.
            if (m_xf < m_xfIsDate.size() && m_xfIsDate[m_xf])
                c.kind = Kind::Date;
            break;
        }
        case 's': {
            if (!m_hasValue)
                return;
            const auto i = parseInteger<std::uint32_t>(m_value);
            // Checked here once, so that valueOf can index the shared texts directly.
            if (!i || *i >= m_shared.size())
                bad("paylaşılan metin yok: '" + m_value + "'");
            c.kind = Kind::SharedText;
            c.index = *i;
            break;
        }
        case 'f':
        case 'i':
        case 'e':
            // An inline text lives in <is>, the other two in <v>.
            if (m_type == 'i' ? !m_hasInline : !m_hasValue)
                return;
            c.kind = m_type == 'e' ? Kind::Error : Kind::OwnText;
            // Taken before the push, the size is the position the new text will have.
            c.index = static_cast<std::uint32_t>(m_out.texts.size());
            m_out.texts.push_back(m_type == 'i'   ? m_inline
                                  : m_type == 'e' ? std::string(trimmed(m_value))
                                                  : m_value);
            // Texts keep their outer white space and have escapes decoded; an error code is
            // trimmed instead and not decoded.
            if (m_type != 'e')
                decodeEscapes(m_out.texts.back());
            break;
        case 'b': {
            if (!m_hasValue)
                return;
            const std::string_view v = trimmed(m_value);
            if (v != "0" && v != "1" && v != "true" && v != "false")
                bad("'" + m_value + "' bir mantıksal değer değil");
            c.kind = Kind::Bool;
            c.index = v == "1" || v == "true" ? 1 : 0;
            break;
        }
        case 'd': {
            if (!m_hasValue)
                return;
            // Already counted from 1899-12-30, hence a kind of its own to which valueOf does not
            // add the workbook's origin.
            const auto days = parseIsoDate(m_value);
            if (!days)
                bad("'" + m_value + "' bir tarih değil");
            c.kind = Kind::AbsoluteDate;
            c.number = *days;
            break;
        }
        }
        std::vector<Stored>& cells = m_out.cells;
        // Also true for a repeated place. One such cell makes finishCells sort; a sheet written in
        // order skips that work.
        if (!cells.empty() && !(cells.back().place < c.place))
            m_ordered = false;
        cells.push_back(c);
    }

    SheetCells& m_out;
    const std::vector<std::string>& m_shared;
    const std::vector<bool>& m_xfIsDate;
    // Indexed by depth, with the root at 1.
    std::array<Element, 8> m_path{};
    bool m_inRow = false;
    bool m_inCell = false;
    bool m_hasValue = false;
    bool m_hasInline = false;
    bool m_collect = false;
    bool m_collectInline = false;
    bool m_ordered = true;
    std::int32_t m_row = 0;
    std::int32_t m_column = 0;
    Place m_place;
    char m_type = 'n';
    std::size_t m_xf = 0;
    std::string m_value;
    std::string m_inline;
};

class XlsxBook;

class XlsxSheet final : public Sheet {
public:
    XlsxSheet(const XlsxBook& book, std::string name) : m_book(book), m_name(std::move(name)) {}

    // Handed to SheetPart for filling. Lookups and scans rely on the list being sorted, so they
    // have to wait for finishCells.
    SheetCells& cells() { return m_cells; }

    std::string name() const override { return m_name; }
    std::int32_t firstRow() const override {
        return m_cells.cells.empty() ? 0 : m_cells.cells.front().place.row;
    }
    std::int32_t firstColumn() const override { return m_cells.firstColumn; }
    std::int32_t lastRow() const override {
        return m_cells.cells.empty() ? 0 : m_cells.cells.back().place.row;
    }
    std::int32_t lastColumn() const override { return m_cells.lastColumn; }

    Cell cell(std::int32_t row, std::int32_t column) const override {
        // The search stops at the first cell not before the place, which may be a later one, so
        // the place is compared again.
        const auto it = at({row, column});
        return it != m_cells.cells.end() && it->place == Place{row, column} ? valueOf(*it) : Cell{Empty{}};
    }

    // Only what is held is kept: the budget counts cells.
    Place scan(Place from, std::size_t budget,
               const std::function<bool(Place, const Cell&)>& take) const override {
        for (auto it = at(from); it != m_cells.cells.end(); ++it) {
            // The place returned was not taken, whether the budget ran out or take said no, so a
            // scan from there goes on without gap or repeat. With a budget of 2, two cells are
            // offered and the third one's place comes back.
            if (budget-- == 0 || !take(it->place, valueOf(*it)))
                return it->place;
        }
        return EndOfSheet;
    }

private:
    std::vector<Stored>::const_iterator at(Place p) const {
        return std::lower_bound(m_cells.cells.begin(), m_cells.cells.end(), p,
                                [](const Stored& c, Place q) { return c.place < q; });
    }
    Cell valueOf(const Stored& c) const;

    const XlsxBook& m_book;
    std::string m_name;
    SheetCells m_cells;
};

class XlsxBook final : public Book {
public:
    std::vector<std::string> shared;
    double originDays = 0; // 1462 in the 1904 date system
    // Held by pointer, so references from sheet() survive the vector's growth.
    std::vector<std::unique_ptr<XlsxSheet>> sheets;

    int sheetCount() const override { return static_cast<int>(sheets.size()); }
    const Sheet& sheet(int index) const override { return *sheets.at(static_cast<std::size_t>(index)); }
};

Cell XlsxSheet::valueOf(const Stored& c) const {
    switch (c.kind) {
    case Kind::Number:
        return c.number;
    case Kind::Date:
        // Day 0 of the 1904 system is 1904-01-01, which is 1462 when counted from 1899-12-30.
        return DateTime{c.number + m_book.originDays};
    case Kind::AbsoluteDate:
        return DateTime{c.number};
    case Kind::SharedText:
        return m_book.shared[c.index];
    case Kind::OwnText:
        return m_cells.texts[c.index];
    case Kind::Bool:
        return c.index != 0;
    case Kind::Error:
        return ErrorValue{m_cells.texts[c.index]};
    }
    return Empty{};
}

// The members of one package, each unpacked and parsed at most once.
class Package {
public:
    // Keeps a view, so the bytes must outlive the package.
    Package(std::string_view bytes, const BookLimits& limits)
        : m_bytes(bytes), m_entries(archiveEntries(bytes, limits)) {}

    const std::vector<ArchiveEntry>& entries() const { return m_entries; }
    const std::set<std::string, std::less<>>& parsed() const { return m_parsed; }

    bool has(std::string_view name) const {
        return std::any_of(m_entries.begin(), m_entries.end(),
                           [&](const ArchiveEntry& e) { return e.name == name; });
    }

    template <class Handler> void parse(const std::string& name, Handler& handler) {
        const auto e = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&](const ArchiveEntry& x) { return x.name == name; });
        if (e == m_entries.end())
            throw BookError(name + " bölümü eksik");
        // The unpacked bytes stay alive until the handler has seen the whole part.
        PartBytes part = unpack(m_bytes, *e);
        handler.expect(part.text().size());
        xml::parsePart(name, part, handler);
        // Noted after a parse without an exception; checkArchive is later given these names.
        m_parsed.insert(name);
    }

    Relationships relationshipsOf(std::string_view part) {
        // The qualifier is needed: inside the class, the plain name means this method and hides
        // the free function.
        const std::string name = sheet::relationshipsOf(part);
        Relationships r(folderOf(part));
        // A part without relationships is normal and gives an empty set, while parse would throw
        // on the missing member.
        if (has(name))
            parse(name, r);
        return r;
    }

private:
    std::string_view m_bytes;
    std::vector<ArchiveEntry> m_entries;
    std::set<std::string, std::less<>> m_parsed;
};

} // namespace

std::unique_ptr<Book> readXlsxBook(std::string bytes, const BookLimits& limits) {
    Package package(bytes, limits);
    const Relationships root = package.relationshipsOf("");
    const Relationship* document = root.ofType("officeDocument");
    if (document == nullptr)
        throw BookError("_rels/.rels bölümü çalışma kitabını göstermiyor");
    const std::string workbookName = document->target;
    WorkbookPart workbook;
    package.parse(workbookName, workbook);
    const Relationships parts = package.relationshipsOf(workbookName);

    // On the heap from the start, because the sheets keep a reference to the book and its address
    // must not change when it is returned.
    auto book = std::make_unique<XlsxBook>();
    book->originDays = workbook.date1904 ? 1462 : 0;
    // Styles and shared texts come before the sheets, whose cells are checked against them while
    // being read. Either may be missing; then no number is a date, or no shared text can be found.
    StylesPart styles;
    if (const Relationship* r = parts.ofType("styles")) {
        package.parse(r->target, styles);
        styles.finishFormats();
    }
    if (const Relationship* r = parts.ofType("sharedStrings")) {
        SharedStringsPart strings;
        package.parse(r->target, strings);
        // Decoding waits until the strings are whole, as an escape could be split between two
        // pieces of text.
        book->shared = std::move(strings.strings);
        for (std::string& text : book->shared)
            decodeEscapes(text);
    }
    for (const SheetEntry& entry : workbook.sheets) {
        auto sheet = std::make_unique<XlsxSheet>(*book, entry.name);
        const auto r = parts.byId.find(entry.relationship);
        if (r == parts.byId.end())
            throw BookError(workbookName + " bölümü bozuk: '" + entry.name +
                            "' çalışma sayfasının bölümü yok");
        // A chart sheet holds no cells.
        if (typeIs(r->second.type, "worksheet")) {
            SheetPart cells(sheet->cells(), book->shared, styles.xfIsDate);
            package.parse(r->second.target, cells);
            cells.finishCells();
        }
        // A sheet without cells is added too, so that positions in the book match the workbook's
        // list.
        book->sheets.push_back(std::move(sheet));
    }
    if (book->sheets.empty())
        throw BookError("çalışma kitabında hiç çalışma sayfası yok");
    // What this reader did not read must still be whole.
    checkArchive(bytes, package.entries(), ArchiveKind::Xlsx, package.parsed());
    // Names and texts were copied while parsing, so nothing in the book points into the bytes or
    // the package, and both may go now.
    return book;
}

} // namespace standins::sheet
