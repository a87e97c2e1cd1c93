// libFuzzer target for the spreadsheet stand-in's readers: any bytes, as an
// .xlsx, .ods, .xls or .csv file (the first byte chooses the name), opened and
// read cell by cell as the conversion reads a sheet. A refusal is a BookError;
// anything else (a crash, a hang, another exception) is a finding.
#include "Book.h"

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
    try {
        const auto book = standins::sheet::openBook(path, limits);
        for (int s = 0; s < book->sheetCount(); ++s) {
            const standins::sheet::Sheet& sheet = book->sheet(s);
            (void)sheet.name();
            const std::int32_t rows = std::min<std::int32_t>(sheet.lastRow(), 200);
            const std::int32_t columns = std::min<std::int32_t>(sheet.lastColumn(), 20);
            for (std::int32_t r = 1; r <= rows + 1; ++r) {
                for (std::int32_t c = 1; c <= columns + 1; ++c)
                    (void)sheet.cell(r, c);
            }
        }
    } catch (const standins::sheet::BookError&) {
    }
    std::filesystem::remove(path);
    return 0;
}
