/*
 * Reads a zip archive held in memory and unpacks its members. archiveEntries turns the central
 * directory into entries, unpack follows one entry to its data and fills a PartBytes, and
 * checkArchive uses both results to test the XML members and the presence of required ones. Sizes,
 * method and checksum come from the directory; the local header only helps to locate the data.
 * Entries hold offsets, so they must be used with the same bytes they were read from.
 */
#include "Archive.h"
#include "XmlPart.h"

#include <sys/mman.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace standins::sheet {
namespace {

// Signatures as u32 reads them, low byte first: the file bytes 50 4B 05 06 give 0x06054b50.
constexpr std::uint32_t EndOfDirectory = 0x06054b50;
constexpr std::uint32_t DirectoryEntry = 0x02014b50;
constexpr std::uint32_t LocalHeader = 0x04034b50;
// The fixed part of each record only; the variable-length name, extra field and comment follow it.
constexpr std::size_t EndRecordBytes = 22;
constexpr std::size_t EntryBytes = 46;
constexpr std::size_t MaxEntries = 10'000;

// Little-endian: bytes 34 12 give 0x1234. The casts keep a byte above 0x7F from turning negative
// where char is signed. Nothing is bounds-checked here, so callers must do it first.
std::uint32_t u16(std::string_view b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}
std::uint32_t u32(std::string_view b, std::size_t at) {
    return u16(b, at) | u16(b, at + 2) << 16;
}
std::uint64_t u64(std::string_view b, std::size_t at) {
    // The upper half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    return u32(b, at) | static_cast<std::uint64_t>(u32(b, at + 4)) << 32;
}

BookError broken() {
    return BookError("zip arşivi bozuk ya da eksik");
}

// The sizes and offset that an entry's directory record leaves to its ZIP64
// extra field (those it gives as 0xFFFFFFFF, in this order).
void readZip64(std::string_view extra, ArchiveEntry& e) {
    // The extra field is a chain of records: 2-byte id, 2-byte size, then the payload. With id 1,
    // size 8 and only unpackedBytes left open, the value is read from bytes 4 to 11.
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const std::uint32_t id = u16(extra, at);
        const std::uint32_t size = u16(extra, at + 2);
        if (at + 4 + size > extra.size())
            break;
        if (id == 0x0001) {
            std::size_t field = at + 4;
            for (std::uint64_t* v : {&e.unpackedBytes, &e.packedBytes, &e.headerAt}) {
                // A value the directory gave in full takes no room in the record, so field must
                // not advance for it.
                if (*v != 0xFFFFFFFF)
                    continue;
                if (field + 8 > at + 4 + size)
                    throw broken();
                *v = u64(extra, field);
                field += 8;
            }
            return;
        }
        at += 4 + size;
    }
    // The entry referred to a ZIP64 record and none was found, so its real sizes are unknown.
    throw broken();
}

// The length test must come first: for a shorter s the subtraction would wrap and substr would
// throw.
bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The parts that [Content_Types].xml names one by one ("/xl/workbook.xml").
class PartNames final : public xml::PartHandler<PartNames> {
public:
    std::vector<std::string> names;
    void open(xml::Ns, std::string_view name) {
        if (name != "Override")
            return;
        std::string_view v = attributeOf(xml::Ns::None, "PartName").value_or(std::string_view{});
        // Member names in the archive have no leading slash, so "/xl/workbook.xml" becomes
        // "xl/workbook.xml" to compare equal.
        if (!v.empty() && v.front() == '/')
            v.remove_prefix(1);
        if (!v.empty())
            names.emplace_back(v);
    }
    void close(xml::Ns, std::string_view) {}
    void text(std::string_view) {}
};

} // namespace

std::vector<ArchiveEntry> archiveEntries(std::string_view bytes, const BookLimits& limits) {
    if (bytes.size() < EndRecordBytes)
        throw broken();
    // The end record sits at the end, before a comment of up to 64 KiB.
    std::size_t end = std::string_view::npos;
    // The earliest place the end record can start. For 100,000 bytes that is 100,000 - 22 - 65,535
    // = 34,443; for small files it is 0.
    const std::size_t lowest =
        bytes.size() > EndRecordBytes + 0xFFFF ? bytes.size() - EndRecordBytes - 0xFFFF : 0;
    // Searches backwards. The decrement inside the condition lets the body see index 0 without
    // unsigned wrap: for a 22-byte file, at starts at 1 and the body runs once with 0.
    for (std::size_t at = bytes.size() - EndRecordBytes + 1; at-- > lowest;) {
        if (u32(bytes, at) == EndOfDirectory) {
            end = at;
            break;
        }
    }
    if (end == std::string_view::npos)
        throw broken();
    const std::uint32_t count = u16(bytes, end + 10);
    const std::uint32_t dirBytes = u32(bytes, end + 12);
    const std::uint32_t dirAt = u32(bytes, end + 16);
    // These filler values mean the real ones are in a ZIP64 end record, which is refused. A single
    // entry may still use the ZIP64 extra field below.
    if (count == 0xFFFF || dirAt == 0xFFFFFFFF)
        throw BookError("ZIP64 arşivleri okunmuyor");
    if (count > MaxEntries)
        throw BookError("zip arşivinde çok fazla öğe var");
    // Added in 64 bits so that two large 32-bit values cannot wrap and pass.
    if (static_cast<std::uint64_t>(dirAt) + dirBytes > end)
        throw broken();

    std::vector<ArchiveEntry> entries;
    entries.reserve(count);
    std::uint64_t total = 0;
    std::size_t at = dirAt;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at + EntryBytes > end || u32(bytes, at) != DirectoryEntry)
            throw broken();
        const std::uint32_t nameBytes = u16(bytes, at + 28);
        const std::uint32_t extraBytes = u16(bytes, at + 30);
        const std::uint32_t commentBytes = u16(bytes, at + 32);
        if (at + EntryBytes + nameBytes + extraBytes + commentBytes > end)
            throw broken();
        ArchiveEntry e;
        e.name.assign(bytes.substr(at + EntryBytes, nameBytes));
        e.flags = static_cast<std::uint16_t>(u16(bytes, at + 8));
        e.method = static_cast<std::uint16_t>(u16(bytes, at + 10));
        e.crc = u32(bytes, at + 16);
        e.packedBytes = u32(bytes, at + 20);
        e.unpackedBytes = u32(bytes, at + 24);
        e.headerAt = u32(bytes, at + 42);
        if (e.unpackedBytes == 0xFFFFFFFF || e.packedBytes == 0xFFFFFFFF || e.headerAt == 0xFFFFFFFF)
            readZip64(bytes.substr(at + EntryBytes + nameBytes, extraBytes), e);
        // Member data lies before the directory. This also bounds offsets taken from a ZIP64
        // field, so the additions in unpack cannot overflow.
        if (e.headerAt >= dirAt || e.packedBytes > dirAt)
            throw broken();
        total += e.unpackedBytes;
        // The entry is tested alone too, because a huge ZIP64 size could wrap the total round to a
        // small number.
        if (e.unpackedBytes > limits.unpackedBytes || total > limits.unpackedBytes)
            throw BookError("açıldığında çok büyük (en çok " + std::to_string(limits.unpackedBytes) +
                            " bayt)");
        entries.push_back(std::move(e));
        at += EntryBytes + nameBytes + extraBytes + commentBytes;
    }
    return entries;
}

PartBytes::PartBytes(std::size_t size) : m_size(size) {
    constexpr std::size_t MapFrom = 1u << 20;
    // Both branches deliver zeroed memory, which is what makes the sentinel NUL. A size of
    // 1,048,560 plus 16 reaches the limit exactly and is mapped.
    const std::size_t total = size + Sentinel;
    if (total >= MapFrom) {
        void* p = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        // Large pages where the system grants them, and every page made
        // present at once; either may be refused, which only costs time.
        ::madvise(p, total, MADV_HUGEPAGE);
        ::madvise(p, total, MADV_POPULATE_WRITE);
        m_data = static_cast<char*>(p);
        m_mapped = total;
    } else {
        m_data = new char[total]();
    }
}

PartBytes::~PartBytes() {
    if (m_mapped != 0)
        ::munmap(m_data, m_mapped);
    else
        delete[] m_data;
}

// The source is left with a null pointer and m_mapped 0, so its destructor runs delete[] on null,
// which does nothing.
PartBytes::PartBytes(PartBytes&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_mapped(std::exchange(other.m_mapped, 0)) {}

PartBytes unpack(std::string_view bytes, const ArchiveEntry& e) {
    const auto damaged = [&] { return BookError("zip arşivi bozuk: " + e.name + " bölümü açılamadı"); };
    if ((e.flags & 0x0001) != 0)
        throw BookError(e.name + " bölümü şifreli");
    constexpr std::size_t LocalBytes = 30;
    if (e.headerAt + LocalBytes > bytes.size() || u32(bytes, e.headerAt) != LocalHeader)
        throw damaged();
    // Uses the name and extra lengths of the local header, since its extra field may differ in
    // length from the directory's. A header at 0 with an 8-byte name and no extra puts the data at
    // 38.
    const std::uint64_t dataAt =
        e.headerAt + LocalBytes + u16(bytes, e.headerAt + 26) + u16(bytes, e.headerAt + 28);
    if (dataAt > bytes.size() || e.packedBytes > bytes.size() - dataAt)
        throw damaged();
    const std::string_view packed = bytes.substr(dataAt, e.packedBytes);

    PartBytes part(e.unpackedBytes);
    if (e.method == 0) {
        // Must precede the copy, which would otherwise run past the part or leave its end
        // unfilled.
        if (packed.size() != e.unpackedBytes)
            throw damaged();
        std::memcpy(part.data(), packed.data(), packed.size());
    } else if (e.method == 8) {
        z_stream z{};
        // Negative window bits select raw deflate: zip members carry no zlib header or trailer.
        if (::inflateInit2(&z, -MAX_WBITS) != Z_OK)
            throw std::bad_alloc();
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
        z.avail_in = static_cast<uInt>(packed.size());
        z.next_out = reinterpret_cast<Bytef*>(part.data());
        // The sentinel is not counted, so inflate cannot write over it.
        z.avail_out = static_cast<uInt>(e.unpackedBytes);
        // All input and the full output space are supplied, so a sound stream finishes in this one
        // call.
        const int rc = ::inflate(&z, Z_FINISH);
        const std::uint64_t out = z.total_out;
        ::inflateEnd(&z);
        // Exactly the declared size: a stream that wants to go on has more
        // than the directory says.
        if (rc != Z_STREAM_END || out != e.unpackedBytes)
            throw damaged();
    } else {
        throw BookError(e.name + " bölümü tanınmayan bir yöntemle sıkıştırılmış (" +
                        std::to_string(e.method) + ")");
    }
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION // a fuzzer's changes would never get past the sum
    const std::string_view text = part.text();
    if (static_cast<std::uint32_t>(::crc32_z(0, reinterpret_cast<const Bytef*>(text.data()), text.size())) !=
        e.crc)
        throw damaged();
#endif
    return part;
}

void checkArchive(std::string_view bytes, const std::vector<ArchiveEntry>& entries, ArchiveKind kind,
                  const std::set<std::string, std::less<>>& readAlready) {
    std::set<std::string, std::less<>> present;
    for (const ArchiveEntry& e : entries) {
        // Recorded before the skip below, so members that are not parsed here still count as
        // present.
        present.insert(e.name);
        if ((!endsWith(e.name, ".xml") && !endsWith(e.name, ".rels")) || readAlready.count(e.name) != 0)
            continue;
        PartBytes part = unpack(bytes, e);
        xml::WellFormed nesting;
        xml::parsePart(e.name, part, nesting);
    }

    const auto require = [&](const std::string& name) {
        if (present.find(name) == present.end())
            throw BookError(name + " bölümü eksik");
    };
    if (kind == ArchiveKind::Ods) {
        // For this kind no other member is demanded, and the content types list is not consulted.
        require("content.xml");
        return;
    }
    // Guarantees that the search below finds an entry, so types can be dereferenced without a
    // test.
    require("[Content_Types].xml");
    const auto types = std::find_if(entries.begin(), entries.end(),
                                    [](const ArchiveEntry& e) { return e.name == "[Content_Types].xml"; });
    // Unpacked a second time: the loop above checked only its nesting, or skipped it, and this
    // pass collects the names.
    PartBytes part = unpack(bytes, *types);
    PartNames parts;
    xml::parsePart(types->name, part, parts);
    for (const std::string& name : parts.names)
        require(name);
}

} // namespace standins::sheet
