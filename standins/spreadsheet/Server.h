#pragma once

#include "Book.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The spreadsheet stand-in reads workbooks in a process of its own, the way
// the spreadsheet application is a server of its own: what a damaged or
// hostile file does to the readers (orcus, freexl) ends that process, not the
// program that asked. The library starts yoklama-sheet-server beside itself
// and asks it for blocks of cells over a socket, keeping the last block of
// each sheet: a conversion reads a sheet row after row, and one round trip
// per cell cost more than the reading.
namespace standins::sheet {

// The server's file name, beside the library.
inline constexpr const char* ServerName = "yoklama-sheet-server";

// Frames: a little-endian 32-bit length, then that many bytes. The server's
// first frame is 'O' (sheet count, then each sheet's name, first row, first
// column, last row and last column) or 'E' (why the file was refused); a
// request 'R' (sheet index, row, column) is answered 'B' (a block holding that
// place) or 'E'.
namespace frames {

inline constexpr std::uint32_t MaxFrame = 16u << 20;
// About how much of a sheet one block carries, and how many places a reader
// that looks at empty places too may look at for one.
inline constexpr std::size_t BlockBytes = 1u << 20;
inline constexpr std::size_t BlockPlaces = 1u << 18;

void putU32(std::string& out, std::uint32_t v);
void putI32(std::string& out, std::int32_t v);
void putDouble(std::string& out, double v);
void putText(std::string& out, std::string_view s);
void putCell(std::string& out, const Cell& cell);

// Reads the parts of a frame in order; a frame that ends early raises
// BookError.
class Reader {
public:
    explicit Reader(std::string_view frame) : m_frame(frame) {}
    std::uint8_t byte();
    std::uint32_t u32();
    std::int32_t i32();
    double number();
    std::string text();
    Cell cell();
    std::size_t left() const { return m_frame.size(); }

private:
    std::string_view take(std::size_t n);
    std::string_view m_frame;
};

// A run of a sheet's places, from `from` up to (not including) `to`, and the
// cells among them that hold something, in place order.
struct Block {
    Place from;
    Place to;
    std::vector<std::pair<Place, Cell>> cells;

    bool holds(Place p) const { return from <= p && p < to; }
    // A place of the run; Empty where nothing is held.
    Cell cell(Place p) const;
};

// The server's answer 'B' to a request for `at`: the block that starts at
// at's row and holds whole rows up to about BlockBytes; a row larger than
// that is cut, and a request further into it starts at `at` itself. Raises
// BookError for a single cell that no frame can carry.
std::string blockFrame(const Sheet& sheet, Place at);

// The block in an answer to a request for `at`. Raises BookError with the
// server's own reason ('E'), or for an answer that is no block holding `at`.
Block readBlock(std::string_view frame, Place at);

} // namespace frames

// Opens the workbook in a fresh server process. Raises BookError with the
// server's reason, or with what became of the server.
std::unique_ptr<Book> openBookInServer(const std::filesystem::path& path);

} // namespace standins::sheet
