/*
 * Opens a workbook by reading the whole file into memory under a size cap, then choosing a reader
 * from its leading bytes and, for zip archives, its entry names. The extension matters only once
 * no signature has matched. It also holds the default cell walk for sheets, which turns a failed
 * cell read into a value, so one bad cell does not end the walk.
 */
#include "Book.h"

#include "Archive.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace standins::sheet {
namespace {

namespace fs = std::filesystem;

constexpr char ZipMagic[] = "PK\x03\x04";
constexpr char EmptyZipMagic[] = "PK\x05\x06";
constexpr char CompoundMagic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

bool startsWith(const std::string& bytes, const char* magic, std::size_t n) {
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

std::string lowerExtension(const fs::path& path) {
    std::string ext = path.extension().string();
    // Folds ASCII letters only, so the result does not depend on the locale: ".CSV" gives ".csv",
    // and other bytes pass unchanged.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return ext;
}

std::string readAll(const fs::path& path, const BookLimits& limits) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st))
        throw BookError("dosya bulunamadı");
    if (!fs::is_regular_file(st))
        throw BookError("bir dosya değil");
    const std::string tooLarge = "dosya çok büyük (en çok " + std::to_string(limits.fileBytes) + " bayt)";
    const std::uintmax_t size = fs::file_size(path, ec);
    // A failed size query is let through here, because the read loop enforces the same limit on
    // the bytes that really arrive, also when the file grows meanwhile.
    if (!ec && size > limits.fileBytes)
        throw BookError(tooLarge);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw BookError(std::string("dosya okunamadı: ") + std::strerror(errno));
    std::string bytes;
    char buf[64 * 1024];
    while (in) {
        in.read(buf, sizeof buf);
        // The last read usually comes up short and fails the stream, but gcount() still tells how
        // many bytes to keep.
        bytes.append(buf, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > limits.fileBytes)
            throw BookError(tooLarge);
    }
    if (in.bad())
        throw BookError("dosya okunamadı");
    return bytes;
}

} // namespace

Cell Sheet::cellOrWhy(std::int32_t row, std::int32_t column) const {
    try {
        return cell(row, column);
    } catch (const std::bad_alloc&) {
        // Running out of memory says nothing about this cell, so it must not become Unreadable.
        throw;
    } catch (const std::exception& e) {
        return Unreadable{e.what()};
    }
}

Place Sheet::scan(Place from, std::size_t budget, const std::function<bool(Place, const Cell&)>& take) const {
    const std::int32_t first = firstRow(), last = lastRow();
    const std::int32_t left = firstColumn(), right = lastColumn();
    if (first == 0)
        return EndOfSheet;
    Place at = from;
    // Moves the start into the used range without going back. With B2:D5 held, {1, 4} becomes {2,
    // 2} and {3, 5} becomes {4, 2}.
    if (at.row < first)
        at = {first, left};
    if (at.column < left)
        at.column = left;
    if (at.column > right)
        at = {at.row + 1, left};
    for (; at.row <= last; at = {at.row + 1, left}) {
        for (; at.column <= right; ++at.column) {
            // Checked before the place is looked at, so the returned place can be passed as the
            // next `from` with nothing skipped or repeated. Empty places use up budget too.
            if (budget == 0)
                return at;
            --budget;
            const Cell c = cellOrWhy(at.row, at.column);
            if (!std::holds_alternative<Empty>(c) && !take(at, c))
                return at;
        }
    }
    return EndOfSheet;
}

std::unique_ptr<Book> openBook(const std::filesystem::path& path, const BookLimits& limits) {
    std::string bytes = readAll(path, limits);
    const std::string ext = lowerExtension(path);
    if (startsWith(bytes, ZipMagic, 4) || startsWith(bytes, EmptyZipMagic, 4)) {
        // The package tells what it is, not the name.
        const std::vector<ArchiveEntry> entries = archiveEntries(bytes, limits);
        const auto has = [&](std::string_view name) {
            return std::any_of(entries.begin(), entries.end(),
                               [&](const ArchiveEntry& e) { return e.name == name; });
        };
        if (has("[Content_Types].xml"))
            return readArchiveBook(std::move(bytes), ArchiveKind::Xlsx, limits);
        if (has("content.xml"))
            return readArchiveBook(std::move(bytes), ArchiveKind::Ods, limits);
        throw BookError("zip arşivi bir çalışma kitabı değil");
    }
    // This reader gets the path, not the bytes read above.
    if (startsWith(bytes, CompoundMagic, 8))
        return readXlsBook(path);
    // Plain text has no signature, so the name decides, and only after the signatures: a zip
    // workbook named .csv still opens as a workbook.
    if (ext == ".csv")
        return readCsvBook(std::move(bytes), path.stem().string(), limits);
    if (ext == ".xlsx" || ext == ".ods" || ext == ".xls")
        throw BookError("bir " + ext.substr(1) + " dosyası değil: başlığı tanınmadı");
    throw BookError("dosya biçimi tanınmadı (xlsx, ods, xls ya da csv değil)");
}

} // namespace standins::sheet
