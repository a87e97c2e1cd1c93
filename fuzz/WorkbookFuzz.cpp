// libFuzzer target for the spreadsheet stand-in's readers: any bytes, as an
// .xlsx, .ods, .xls or .csv file (the first byte chooses the name), opened and
// read cell by cell as the conversion reads a sheet, and walked block by block
// as the workbook server hands it out, each block read back as the library
// reads it and held to the cells read one by one. Bytes that are refused as a
// file go to the library's block reader as a server's answer. A refusal is a
// BookError; anything else (a crash, a hang, another exception, a block that
// differs from the sheet) is a finding.
#include "Book.h"
#include "Server.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

std::filesystem::path scratchFile(const char* extension) {
    return std::filesystem::temp_directory_path() /
           ("yoklama-workbook-fuzz-" + std::to_string(::getpid()) + extension);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static const char* const extensions[] = {".xlsx", ".ods", ".xls", ".csv"};
    const std::filesystem::path path = scratchFile(extensions[data[0] % 4]);
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
    } else {
        return 0;
    }
    standins::sheet::BookLimits limits;
    limits.fileBytes = 1 << 20;
    limits.unpackedBytes = 16 << 20;
    namespace sheet = standins::sheet;
    std::unique_ptr<sheet::Book> book;
    try {
        book = sheet::openBook(path, limits);
    } catch (const sheet::BookError&) {
        try {
            (void)sheet::frames::readBlock(
                std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), {1, 1});
        } catch (const sheet::BookError&) {
        }
    }
    std::filesystem::remove(path);
    if (!book)
        return 0;
    try {
        for (int s = 0; s < book->sheetCount(); ++s) {
            const sheet::Sheet& one = book->sheet(s);
            (void)one.name();
            const std::int32_t rows = std::min<std::int32_t>(one.lastRow(), 200);
            const std::int32_t columns = std::min<std::int32_t>(one.lastColumn(), 20);
            for (std::int32_t r = 1; r <= rows + 1; ++r) {
                for (std::int32_t c = 1; c <= columns + 1; ++c)
                    (void)one.cell(r, c);
            }
            sheet::Place at{1, 1};
            for (int blocks = 0; at < sheet::EndOfSheet && blocks < 20; ++blocks) {
                const sheet::frames::Block b =
                    sheet::frames::readBlock(sheet::frames::blockFrame(one, at), at);
                if (!b.holds(at) || !(at < b.to))
                    __builtin_trap();
                for (const auto& [place, cell] : b.cells) {
                    if (const auto* u = std::get_if<sheet::Unreadable>(&cell)) {
                        bool raised = false;
                        try {
                            (void)one.cell(place.row, place.column);
                        } catch (const sheet::BookError& e) {
                            raised = u->why == e.what();
                        }
                        if (!raised)
                            __builtin_trap();
                    } else if (!(one.cell(place.row, place.column) == cell)) {
                        __builtin_trap();
                    }
                }
                at = b.to;
            }
        }
    } catch (const sheet::BookError&) {
    }
    return 0;
}
