#pragma once

#include "Book.h"

#include <string>
#include <string_view>
#include <vector>

namespace standins::sheet {

// One member of a zip archive, as its central directory declares it.
struct ArchiveEntry {
    std::string name;
    std::uint64_t unpackedBytes = 0;
};

// The members of a zip archive, from its central directory. orcus's own
// archive reader gives no sizes, and it unpacks a member into memory of the
// size the member declares: the sizes are checked here before any member is
// unpacked, so a small file that claims gigabytes is refused, not obeyed.
// Raises BookError for what is no complete zip archive or unpacks beyond the
// limit.
std::vector<ArchiveEntry> archiveEntries(std::string_view bytes, const BookLimits& limits);

// Checks that every XML member of the archive is well formed, and that the
// members the package names are there; orcus reads a broken part as far as it
// can and goes on silently, which would turn a damaged file into missing rows.
// Raises BookError naming the member.
void checkArchive(std::string_view bytes, const std::vector<ArchiveEntry>& entries, ArchiveKind kind);

} // namespace standins::sheet
