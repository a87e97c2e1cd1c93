/*
 * Packs blocks of a sheet's cells into byte frames and unpacks them again. blockFrame scans from
 * the start of the asked row and writes a range, a count and the cells in place order; readBlock
 * checks such a frame and rebuilds a Block, which is looked up by binary search. The put functions
 * append to a string and Reader takes from the front of a view, so both sides must go through the
 * fields in the same order. Damaged frames, and 'E' frames with their message, come out as
 * BookError.
 */
#include "Server.h"

#include <algorithm>
#include <cstring>

namespace standins::sheet::frames {

// Low byte first whatever the machine's own order: 0x01020304 goes out as 04 03 02 01.
void putU32(std::string& out, std::uint32_t v) {
    const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF),
                           static_cast<char>(v >> 16 & 0xFF), static_cast<char>(v >> 24 & 0xFF)};
    out.append(bytes, 4);
}

void putI32(std::string& out, std::int32_t v) {
    putU32(out, static_cast<std::uint32_t>(v));
}

void putDouble(std::string& out, double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    putU32(out, static_cast<std::uint32_t>(bits));
    putU32(out, static_cast<std::uint32_t>(bits >> 32));
}

void putText(std::string& out, std::string_view s) {
    putU32(out, static_cast<std::uint32_t>(s.size()));
    out += s;
}

void putCell(std::string& out, const Cell& cell) {
    // The tag is the alternative's position in the variant, so the case numbers in Reader::cell
    // depend on that order. An Empty cell is the tag alone.
    out += static_cast<char>(cell.index());
    if (auto d = std::get_if<double>(&cell))
        putDouble(out, *d);
    else if (auto s = std::get_if<std::string>(&cell))
        putText(out, *s);
    else if (auto b = std::get_if<bool>(&cell))
        out += static_cast<char>(*b ? 1 : 0);
    else if (auto t = std::get_if<DateTime>(&cell))
        putDouble(out, t->days);
    else if (auto e = std::get_if<ErrorValue>(&cell))
        putText(out, e->text);
    else if (auto u = std::get_if<Unreadable>(&cell))
        putText(out, u->why);
}

std::string_view Reader::take(std::size_t n) {
    // The other reads all end up here, so this one test bounds them. The view returned points into
    // the frame and lives no longer than its bytes.
    if (n > m_frame.size())
        throw BookError("okuyucu süreçten eksik yanıt geldi");
    const std::string_view part = m_frame.substr(0, n);
    m_frame.remove_prefix(n);
    return part;
}

std::uint8_t Reader::byte() {
    return static_cast<std::uint8_t>(take(1)[0]);
}

std::uint32_t Reader::u32() {
    const std::string_view b = take(4);
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(b[static_cast<std::size_t>(i)]);
    return v;
}

std::int32_t Reader::i32() {
    return static_cast<std::int32_t>(u32());
}

double Reader::number() {
    // Two statements fix the order of the two reads, low half first; inside one expression the
    // compiler could call them either way round.
    const std::uint64_t low = u32();
    const std::uint64_t bits = low | static_cast<std::uint64_t>(u32()) << 32;
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::string Reader::text() {
    const std::uint32_t n = u32();
    return std::string(take(n));
}

Cell Reader::cell() {
    switch (byte()) {
    case 0:
        return Empty{};
    case 1:
        return number();
    case 2:
        return text();
    case 3:
        return byte() != 0;
    case 4:
        return DateTime{number()};
    case 5:
        return ErrorValue{text()};
    case 6:
        return Unreadable{text()};
    default:
        // Without a known tag the cell's length is unknown too, so the rest of the frame cannot be
        // read past it.
        throw BookError("okuyucu süreçten tanınmayan bir hücre geldi");
    }
}

namespace {

BookError strange() {
    return BookError("çalışma kitabını okuyan süreç tanınmayan bir yanıt verdi");
}

// Place and cell: at least this many bytes each.
constexpr std::size_t CellBytes = 4 + 4 + 1;

} // namespace

Cell Block::cell(Place p) const {
    // The search needs cells sorted without repeats, which readBlock enforces. A place not listed
    // is Empty.
    const auto it = std::lower_bound(cells.begin(), cells.end(), p,
                                     [](const std::pair<Place, Cell>& c, Place q) { return c.first < q; });
    return it != cells.end() && it->first == p ? it->second : Cell{Empty{}};
}

std::string blockFrame(const Sheet& sheet, Place at) {
    const auto build = [&](Place start) {
        std::string cells;
        std::uint32_t count = 0;
        // Where the row being taken began: a block that fills up ends there
        // when it holds a row before it, so that a reader of whole rows asks
        // for each row once.
        std::int32_t row = start.row;
        std::size_t rowBytes = 0;
        std::uint32_t rowCount = 0;
        bool atRowStart = false;
        Place end = sheet.scan(start, BlockPlaces, [&](Place p, const Cell& c) {
            if (p.row != row) {
                row = p.row;
                rowBytes = cells.size();
                rowCount = count;
            }
            const std::size_t before = cells.size();
            putI32(cells, p.row);
            putI32(cells, p.column);
            putCell(cells, c);
            // The first cell is taken whatever its size; otherwise one larger than BlockBytes
            // would give an empty block and no way forward.
            if (cells.size() <= BlockBytes || count == 0) {
                ++count;
                return true;
            }
            // Say rows 1 and 2 gave 18 cells and row 3 overflows at its fifth: rowCount is 18, so
            // the four cells of row 3 go too. With no row before it, just the cell that did not
            // fit is dropped.
            atRowStart = rowCount > 0;
            cells.resize(atRowStart ? rowBytes : before);
            count = atRowStart ? rowCount : count;
            return false;
        });
        // The scan stopped in mid-row; the range must end where the dropped cells begin, or they
        // would pass for empty ones.
        if (atRowStart)
            end = {row, 1};
        std::string frame(1, 'B');
        putI32(frame, start.row);
        putI32(frame, start.column);
        putI32(frame, end.row);
        putI32(frame, end.column);
        putU32(frame, count);
        frame += cells;
        return std::pair{std::move(frame), end};
    };
    // From the row's start; a row larger than a block from the place itself.
    auto [frame, end] = build({at.row, 1});
    // The row's first block ended before the asked place, say at column 700 for column 900, so a
    // second one starts at the place itself.
    if (!(at < end))
        frame = build(at).first;
    if (frame.size() > MaxFrame)
        throw BookError(std::to_string(at.row) + ". satır, " + std::to_string(at.column) +
                        ". sütundaki hücre okuyucu sürecin yanıtına sığmayacak kadar büyük");
    return frame;
}

Block readBlock(std::string_view frame, Place at) {
    Reader r(frame);
    const std::uint8_t kind = r.byte();
    if (kind == 'E')
        throw BookError(r.text());
    if (kind != 'B')
        throw strange();
    Block b;
    b.from.row = r.i32();
    b.from.column = r.i32();
    b.to.row = r.i32();
    b.to.column = r.i32();
    const std::uint32_t count = r.u32();
    // The count is tested before the reserve: with 90 bytes left, at most 10 cells of 9 bytes are
    // believed.
    if (!b.holds(at) || count > r.left() / CellBytes)
        throw strange();
    b.cells.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        Place p;
        p.row = r.i32();
        p.column = r.i32();
        // Places must rise strictly and stay in the range, which rules out repeats as well.
        if (!b.holds(p) || (!b.cells.empty() && !(b.cells.back().first < p)))
            throw strange();
        b.cells.emplace_back(p, r.cell());
    }
    if (r.left() != 0)
        throw strange();
    return b;
}

} // namespace standins::sheet::frames
