#include "Archive.h"

#include <orcus/sax_parser.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

#include <algorithm>
#include <cstring>
#include <set>

namespace standins::sheet {
namespace {

constexpr std::uint32_t EndOfDirectory = 0x06054b50;
constexpr std::uint32_t DirectoryEntry = 0x02014b50;
constexpr std::size_t EndRecordBytes = 22;
constexpr std::size_t EntryBytes = 46;
constexpr std::size_t MaxEntries = 10'000;

std::uint32_t u16(std::string_view b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}
std::uint32_t u32(std::string_view b, std::size_t at) {
    return u16(b, at) | u16(b, at + 2) << 16;
}
std::uint64_t u64(std::string_view b, std::size_t at) {
    return u32(b, at) | static_cast<std::uint64_t>(u32(b, at + 4)) << 32;
}

BookError broken() {
    return BookError("zip arşivi bozuk ya da eksik");
}

// The unpacked size of an entry whose directory record says "see the ZIP64
// extra field".
std::uint64_t zip64Size(std::string_view extra) {
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const std::uint32_t id = u16(extra, at);
        const std::uint32_t size = u16(extra, at + 2);
        if (at + 4 + size > extra.size())
            break;
        if (id == 0x0001 && size >= 8)
            return u64(extra, at + 4);
        at += 4 + size;
    }
    throw broken();
}

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Nesting of the elements, which orcus's parser leaves to its handler.
class WellFormed {
public:
    void doctype(const orcus::sax::doctype_declaration&) {}
    void start_declaration(std::string_view) {}
    void end_declaration(std::string_view) {}
    void start_element(const orcus::sax::parser_element& e) {
        if (m_open.empty() && m_rootSeen)
            throw BookError("birden çok kök öğe");
        m_rootSeen = true;
        m_open.push_back(qualified(e));
    }
    void end_element(const orcus::sax::parser_element& e) {
        if (m_open.empty() || m_open.back() != qualified(e))
            throw BookError("kapanış etiketi açılışına uymuyor: " + qualified(e));
        m_open.pop_back();
    }
    void characters(std::string_view, bool) {}
    void attribute(const orcus::sax::parser_attribute&) {}

    void finish() const {
        if (!m_rootSeen)
            throw BookError("öğe yok");
        if (!m_open.empty())
            throw BookError("yarıda kesilmiş (kapanmamış öğe: " + m_open.back() + ")");
    }

private:
    static std::string qualified(const orcus::sax::parser_element& e) {
        std::string s(e.ns);
        if (!s.empty())
            s += ':';
        s += e.name;
        return s;
    }
    std::vector<std::string> m_open;
    bool m_rootSeen = false;
};

// Bytes after a part's end that stop orcus's parser: at the end of a cut-off
// part it reads the character after the last one before it checks for the
// end. orcus's archive reader ends each part with one NUL for that reason.
constexpr std::size_t Sentinel = 16;

void checkXml(std::string_view name, std::vector<unsigned char>& content) {
    std::size_t size = content.size();
    if (size > 0 && content[size - 1] == '\0')
        --size;
    // A NUL is no character of an XML document, and it makes the parser stop at
    // the sentinel; a part that passes was read without touching it, and orcus
    // reads it the same way afterwards.
    if (std::find(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(size), '\0') !=
        content.begin() + static_cast<std::ptrdiff_t>(size))
        throw BookError(std::string(name) + " bölümü bozuk: NUL karakteri var");
    content.resize(size + Sentinel, '\0');
    try {
        WellFormed handler;
        orcus::sax_parser<WellFormed> parser(reinterpret_cast<const char*>(content.data()), size, handler);
        parser.parse();
        handler.finish();
    } catch (const BookError& e) {
        throw BookError(std::string(name) + " bölümü bozuk: " + e.what());
    } catch (const std::exception& e) {
        throw BookError(std::string(name) + " bölümü bozuk: " + e.what());
    }
}

// The parts that [Content_Types].xml names one by one ("/xl/workbook.xml").
// The parser reports an element's attributes before the element itself.
class PartNames {
public:
    std::vector<std::string> names;
    void doctype(const orcus::sax::doctype_declaration&) {}
    void start_declaration(std::string_view) {}
    void end_declaration(std::string_view) {}
    void start_element(const orcus::sax::parser_element& e) {
        if (e.name == "Override" && !m_partName.empty())
            names.push_back(m_partName);
        m_partName.clear();
    }
    void end_element(const orcus::sax::parser_element&) {}
    void characters(std::string_view, bool) {}
    void attribute(const orcus::sax::parser_attribute& a) {
        if (a.name != "PartName")
            return;
        std::string_view v = a.value;
        if (!v.empty() && v.front() == '/')
            v.remove_prefix(1);
        m_partName.assign(v);
    }

private:
    std::string m_partName;
};

} // namespace

std::vector<ArchiveEntry> archiveEntries(std::string_view bytes, const BookLimits& limits) {
    if (bytes.size() < EndRecordBytes)
        throw broken();
    // The end record sits at the end, before a comment of up to 64 KiB.
    std::size_t end = std::string_view::npos;
    const std::size_t lowest =
        bytes.size() > EndRecordBytes + 0xFFFF ? bytes.size() - EndRecordBytes - 0xFFFF : 0;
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
    if (count == 0xFFFF || dirAt == 0xFFFFFFFF)
        throw BookError("ZIP64 arşivleri okunmuyor");
    if (count > MaxEntries)
        throw BookError("zip arşivinde çok fazla öğe var");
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
        e.unpackedBytes = u32(bytes, at + 24);
        if (e.unpackedBytes == 0xFFFFFFFF)
            e.unpackedBytes = zip64Size(bytes.substr(at + EntryBytes + nameBytes, extraBytes));
        total += e.unpackedBytes;
        if (e.unpackedBytes > limits.unpackedBytes || total > limits.unpackedBytes)
            throw BookError("açıldığında çok büyük (en çok " + std::to_string(limits.unpackedBytes) +
                            " bayt)");
        entries.push_back(std::move(e));
        at += EntryBytes + nameBytes + extraBytes + commentBytes;
    }
    return entries;
}

void checkArchive(std::string_view bytes, const std::vector<ArchiveEntry>& entries, ArchiveKind kind) {
    orcus::zip_archive_stream_blob stream(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    orcus::zip_archive archive(&stream);
    std::vector<unsigned char> content;
    std::set<std::string, std::less<>> present;
    try {
        archive.load();
        for (const ArchiveEntry& e : entries) {
            present.insert(e.name);
            if (!endsWith(e.name, ".xml") && !endsWith(e.name, ".rels"))
                continue;
            content.clear();
            if (!archive.read_file_entry(e.name, content))
                throw BookError(e.name + " bölümü okunamadı");
            checkXml(e.name, content);
        }
    } catch (const BookError&) {
        throw;
    } catch (const std::exception&) {
        throw broken();
    }

    const auto require = [&](const std::string& name) {
        if (present.find(name) == present.end())
            throw BookError(name + " bölümü eksik");
    };
    if (kind == ArchiveKind::Ods) {
        require("content.xml");
        return;
    }
    require("[Content_Types].xml");
    content.clear();
    archive.read_file_entry("[Content_Types].xml", content);
    PartNames parts;
    orcus::sax_parser<PartNames> parser(reinterpret_cast<const char*>(content.data()), content.size(), parts);
    parser.parse();
    for (const std::string& name : parts.names)
        require(name);
}

} // namespace standins::sheet
