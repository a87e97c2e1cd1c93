#pragma once

#include "Book.h"

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace standins::sheet {

// One member of a zip archive, as its central directory declares it.
struct ArchiveEntry {
    std::string name;
    std::uint64_t unpackedBytes = 0;
    std::uint64_t packedBytes = 0;
    // Where the member's local header starts.
    std::uint64_t headerAt = 0;
    // 0 stored, 8 deflated.
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint32_t crc = 0;
};

// The members of a zip archive, from its central directory. The sizes are
// checked here before any member is unpacked, so a small file that claims
// gigabytes is refused, not obeyed. Raises BookError for what is no complete
// zip archive or unpacks beyond the limit.
std::vector<ArchiveEntry> archiveEntries(std::string_view bytes, const BookLimits& limits);

// Bytes after a part's end that stop orcus's XML parser: at the end of a
// cut-off part it reads a few characters past the last one before it checks
// for the end.
inline constexpr std::size_t Sentinel = 16;

// An unpacked member, followed by Sentinel NUL bytes. Large ones live in
// memory mapped and filled in one go: a fresh process pays for every page it
// touches, and one fault per page is most of what unpacking costs.
class PartBytes {
public:
    explicit PartBytes(std::size_t size);
    ~PartBytes();
    PartBytes(PartBytes&& other) noexcept;
    PartBytes& operator=(PartBytes&&) = delete;
    PartBytes(const PartBytes&) = delete;
    PartBytes& operator=(const PartBytes&) = delete;

    char* data() { return m_data; }
    // Without the sentinel.
    std::string_view text() const { return {m_data, m_size}; }

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_mapped = 0; // 0 when m_data came from new[]
};

// Unpacks a member and checks it against its declared size and checksum.
// Raises BookError naming the member when it cannot.
PartBytes unpack(std::string_view bytes, const ArchiveEntry& entry);

// Checks that every XML member of the archive is well formed, and that the
// members the package names are there; orcus reads a broken part as far as it
// can and goes on silently, which would turn a damaged file into missing rows.
// Members in `readAlready` were parsed whole by a reader of our own, which
// checks the same. Raises BookError naming the member.
void checkArchive(std::string_view bytes, const std::vector<ArchiveEntry>& entries, ArchiveKind kind,
                  const std::set<std::string, std::less<>>& readAlready = {});

} // namespace standins::sheet
