#pragma once

#include "Book.h"

#include <cstdint>
#include <string>
#include <string_view>

// The spreadsheet stand-in reads workbooks in a process of its own, the way
// the spreadsheet application is a server of its own: what a damaged or
// hostile file does to the readers (orcus, freexl) ends that process, not the
// program that asked. The library starts yoklama-sheet-server beside itself
// and asks it for one cell at a time over a socket.
namespace standins::sheet {

// The server's file name, beside the library.
inline constexpr const char* ServerName = "yoklama-sheet-server";

// Frames: a little-endian 32-bit length, then that many bytes. The server's
// first frame is 'O' (sheet count, then each sheet's name, last row and last
// column) or 'E' (why the file was refused); a request 'C' (sheet index, row,
// column) is answered 'V' (the cell) or 'E'.
namespace wire {

inline constexpr std::uint32_t MaxFrame = 16u << 20;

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

private:
    std::string_view take(std::size_t n);
    std::string_view m_frame;
};

} // namespace wire

// Opens the workbook in a fresh server process. Raises BookError with the
// server's reason, or with what became of the server.
std::unique_ptr<Book> openBookInServer(const std::filesystem::path& path);

} // namespace standins::sheet
