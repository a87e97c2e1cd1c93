/*
 * Turns the journal between structures and text, and keeps that text in a file of two slots.
 * JournalFile::update takes the process mutex, opens the file under its lock, lets readLocked find
 * the newest whole slot, hands the parsed content to the caller's function and writes the result
 * under a higher sequence number. A slot is whole when its header, length and checksum agree, so a
 * write cut short leaves the older slot as the newest. hashBefore and linesBefore work on the
 * files the journal speaks of, through a reader the caller gives.
 */
#include "collect/ReadJournal.h"

#include "platform/Errors.h"
#include "platform/LockedFile.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <mutex>
#include <optional>

namespace yoklama {

namespace {

// Each slot holds one whole content; the file keeps two.
constexpr std::int64_t SlotBytes = 32 << 10;
// The text has spaces of its own, which parseSlot counts to find the numbers after it. With any
// other text here, the slots of existing files are no longer recognized and such a journal reads
// as Damaged.
constexpr const char* Magic = "yoklama yarım aktarım günlüğü 1";
// Another process holds the lock only for the few writes of one update.
constexpr int LockWaitMs = 10'000;

// These words stand in the file, and parseJournal refuses an entry whose word is not among them:
// renaming one makes journals that hold it unreadable.
constexpr std::pair<JournalStage, const char*> StageNames[] = {
    {JournalStage::OutOfOperation, "devre-disi"},   {JournalStage::Writing, "yaziliyor"},
    {JournalStage::Complete, "tamamlandi"},         {JournalStage::Cleared, "silindi"},
    {JournalStage::BackInOperation, "geri-alindi"},
};

// The slot checksums and the hashes of the bytes before a place both come from here and are kept
// on disk, so another constant, or another order of xor and multiply, makes existing journals fail
// their checks. The product wraps modulo 2^64, and an empty input gives the start value.
std::uint64_t fnv(std::string_view bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (const char c : bytes) {
        // char may be signed, and a byte of a UTF-8 letter would then be sign-extended into the
        // upper bits and change the hash from one platform to another.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

std::string hex(std::uint64_t v) {
    char buf[17];
    auto [end, ec] = std::to_chars(buf, buf + 16, v, 16);
    // to_chars writes no leading zeros and no terminator, so the missing digits go in front: 255
    // becomes 00000000000000ff.
    return std::string(16 - static_cast<std::size_t>(end - buf), '0') + std::string(buf, end);
}

// Takes the text as a whole or not at all: an empty text, a trailing character as in "12x", a
// leading space or plus sign and a value out of T's range all give nullopt.
template <class T> std::optional<T> number(std::string_view text, int base = 10) {
    T v{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return v;
}

// A value without tabs, line ends or other control bytes.
std::string encode(std::string_view v) {
    static const char Digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : v) {
        const auto u = static_cast<unsigned char>(c);
        // The percent sign is escaped too, or decode could not tell it from an escape: "5%" and a
        // tab become "5%25%09". Bytes from 0x80 up pass unchanged.
        if (u < 0x20 || u == 0x7f || c == '%') {
            out += '%';
            out += Digits[u >> 4];
            out += Digits[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> decode(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '%') {
            out += v[i];
            continue;
        }
        // Two digits must follow the percent sign. In "a%4", i is 1 and the size 3, so the value
        // is refused and not read past its end.
        if (i + 2 >= v.size())
            return std::nullopt;
        const auto byte = number<unsigned>(v.substr(i + 1, 2), 16);
        if (!byte)
            return std::nullopt;
        out += static_cast<char>(*byte);
        i += 2;
    }
    return out;
}

std::string pieces(const std::vector<JournalPiece>& ps) {
    std::string out;
    for (const JournalPiece& p : ps) {
        if (!out.empty())
            out += ';';
        out += std::to_string(p.offset) + ':' + std::to_string(p.line) + ':' + std::to_string(p.length) +
               ':' + hex(p.before);
    }
    return out;
}

// Empty parts count: "a;;b" gives three, and an empty text gives one empty part, so parseFound and
// parsePieces test for empty text first. The parts are views into s, whose bytes must outlive
// them.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(sep, start);
        out.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return out;
        start = at + 1;
    }
}

// The indices of the pieces found by their first line, "0,2"; a journal of an
// earlier version has none, and its pieces follow each other.
std::string foundPieces(const std::vector<JournalPiece>& ps) {
    std::string out;
    for (std::size_t i = 0; i < ps.size(); ++i)
        if (ps[i].found)
            out += (out.empty() ? "" : ",") + std::to_string(i);
    return out;
}

// Needs ps filled already, since an index is checked against its size: "0,2" is refused for two
// pieces.
bool parseFound(std::string_view text, std::vector<JournalPiece>& ps) {
    if (text.empty())
        return true;
    for (const std::string_view one : split(text, ',')) {
        const auto i = number<std::size_t>(one);
        if (!i || *i >= ps.size())
            return false;
        ps[*i].found = true;
    }
    return true;
}

bool parsePieces(std::string_view text, std::vector<JournalPiece>& out) {
    if (text.empty())
        return true;
    for (const std::string_view one : split(text, ';')) {
        const auto f = split(one, ':');
        if (f.size() != 4)
            return false;
        const auto offset = number<std::int64_t>(f[0]);
        const auto line = number<std::int64_t>(f[1]);
        const auto length = number<std::int64_t>(f[2]);
        const auto before = number<std::uint64_t>(f[3], 16);
        // A length of -1 passes, as the mark of a piece that runs to the file's end; anything
        // lower is refused.
        if (!offset || !line || !length || !before || *offset < 0 || *line < 0 || *length < -1)
            return false;
        out.push_back({*offset, *line, *length, *before});
    }
    return true;
}

using Fields = std::map<std::string, std::string, std::less<>>;

// The first part is the letter of the line's kind and is skipped. A part is cut at its first
// equals sign, so a value may hold that sign unescaped: "ip=a=b" gives "a=b". A key met twice
// keeps its later value.
bool fields(std::string_view line, Fields& out) {
    const auto parts = split(line, '\t');
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::size_t eq = parts[i].find('=');
        if (eq == std::string_view::npos)
            return false;
        const auto value = decode(parts[i].substr(eq + 1));
        if (!value)
            return false;
        out[std::string(parts[i].substr(0, eq))] = *value;
    }
    return true;
}

// One slot: "<magic> <seq> <length> <checksum>\n" and the content.
std::string slotText(std::uint64_t seq, std::string_view body) {
    return std::string(Magic) + ' ' + std::to_string(seq) + ' ' + std::to_string(body.size()) + ' ' +
           hex(fnv(body)) + '\n' + std::string(body);
}

struct Slot {
    std::uint64_t seq = 0;
    std::string body;
};

std::optional<Slot> parseSlot(std::string_view bytes) {
    const std::size_t nl = bytes.find('\n');
    if (nl == std::string_view::npos)
        return std::nullopt;
    const auto head = split(bytes.substr(0, nl), ' ');
    const std::string magic(Magic);
    // The present text has four spaces, thus five words: the sequence number, length and checksum
    // stand at indices 5, 6 and 7 of the header's eight words.
    const std::size_t magicWords = static_cast<std::size_t>(std::count(magic.begin(), magic.end(), ' ')) + 1;
    if (head.size() != magicWords + 3 || bytes.substr(0, magic.size()) != magic)
        return std::nullopt;
    const auto seq = number<std::uint64_t>(head[magicWords]);
    const auto len = number<std::size_t>(head[magicWords + 1]);
    const auto sum = number<std::uint64_t>(head[magicWords + 2], 16);
    // nl lies inside bytes, so the subtraction cannot wrap. The test must come before substr,
    // which would quietly shorten a body that is not all there.
    if (!seq || !len || !sum || *len > bytes.size() - nl - 1)
        return std::nullopt;
    // Bytes behind the stated length are ignored: a shorter content written over a longer one
    // leaves the old tail in the slot.
    Slot s{*seq, std::string(bytes.substr(nl + 1, *len))};
    if (fnv(s.body) != *sum)
        return std::nullopt;
    return s;
}

// The newest whole slot of the file and where it lies (0 or 1), or none;
// spoiled is whether a slot holds bytes that are no whole slot (one never
// written holds zeros).
std::optional<std::pair<Slot, int>> newest(platform::LockedFile& f, bool& spoiled) {
    std::optional<std::pair<Slot, int>> best;
    spoiled = false;
    for (int i = 0; i < 2; ++i) {
        const std::string bytes = f.readAt(i * SlotBytes, static_cast<std::size_t>(SlotBytes));
        const auto s = parseSlot(bytes);
        if (!s && bytes.find_first_not_of('\0') != std::string::npos)
            spoiled = true;
        if (s && (!best || s->seq > best->first.seq))
            best = std::make_pair(*s, i);
    }
    return best;
}

// fresh: this process has just made the file.
JournalFile::State readLocked(platform::LockedFile& f, bool fresh, JournalContent& out, std::uint64_t& seq,
                              int& slot) {
    out = {};
    seq = 0;
    // When no whole slot is found these values stand, and a plain update then writes slot 0 (1 -
    // 1) with sequence number 1.
    slot = 1;
    // A journal cut to nothing (a power cut before its room reached the
    // disk, a copy that failed) may have held entries: it is no missing one.
    if (f.size() == 0)
        return fresh ? JournalFile::State::Missing : JournalFile::State::Damaged;
    bool spoiled = false;
    const auto s = newest(f, spoiled);
    if (!s)
        return JournalFile::State::Damaged;
    // The next update goes to the other slot, with a higher number, even when
    // this one's content cannot be taken.
    seq = s->first.seq;
    slot = s->second;
    if (!parseJournal(s->first.body, out)) {
        // parseJournal adds entries as it goes, so those before the refused line are dropped here.
        out = {};
        return JournalFile::State::Damaged;
    }
    out.otherCopySpoiled = spoiled;
    return JournalFile::State::Read;
}

} // namespace

// A stage without a row in StageNames comes out as "?", which parseJournal refuses, so a new stage
// needs its row before an entry carries it.
const char* stageName(JournalStage stage) {
    for (const auto& [s, name] : StageNames)
        if (s == stage)
            return name;
    return "?";
}

std::string formatJournal(const JournalContent& content) {
    std::string out;
    for (const JournalEntry& e : content.entries) {
        out += "E\tsira=" + std::to_string(e.siraNo) + "\tip=" + encode(e.ip) +
               "\tport=" + std::to_string(e.port) + "\tcihaz=" + std::to_string(e.device) +
               "\tmodel=" + encode(e.model) + "\tveri=" + encode(e.dataPath) +
               "\tyedek=" + encode(e.backupPath) + "\treddedilen=" + encode(e.rejectedPath) +
               "\tkip=" + (e.allRecords ? "tum" : "yeni") + "\tasama=" + stageName(e.stage) +
               "\tpid=" + std::to_string(e.pid) + "\tbasladi=" + encode(e.started) +
               "\tbilgisayar=" + encode(e.host) + "\tbaslangic=" + encode(e.since) + "\tv=" + pieces(e.data) +
               "\ty=" + pieces(e.backup) + "\tr=" + pieces(e.rejected);
        // Optional fields are written when they say something, and parseJournal takes their
        // absence as no piece found and the mark not moved. The flags of the backup pieces are not
        // written, as parsing copies them from data.
        if (const std::string f = foundPieces(e.data); !f.empty())
            out += "\tara=" + f;
        if (const std::string f = foundPieces(e.rejected); !f.empty())
            out += "\trara=" + f;
        if (e.markMoved)
            out += "\tisaret=gecti";
        out += "\n";
    }
    for (const JournalPoint& p : content.points)
        out += "F\tyol=" + encode(p.path) + "\tboyut=" + std::to_string(p.size) +
               "\tsatir=" + std::to_string(p.lines) + "\tonce=" + hex(p.before) + "\n";
    return out;
}

// One bad line makes the result false, and out may then hold the entries before it. An empty text
// is a valid journal without entries.
bool parseJournal(std::string_view text, JournalContent& out) {
    out = {};
    if (!text.empty() && text.back() != '\n')
        return false;
    std::vector<std::string_view> lines = split(text, '\n');
    // The text ends with a line break, so split gives an empty part behind it; for an empty text
    // that is the only part.
    lines.pop_back();
    for (const std::string_view line : lines) {
        Fields f;
        if (!fields(line, f))
            return false;
        const auto has = [&f](std::initializer_list<const char*> keys) {
            return std::all_of(keys.begin(), keys.end(), [&f](const char* k) { return f.count(k) != 0; });
        };
        if (line.substr(0, 2) == "E\t") {
            if (!has({"sira", "ip", "port", "cihaz", "model", "veri", "yedek", "reddedilen", "kip", "asama",
                      "pid", "bilgisayar", "baslangic", "v", "y", "r"}))
                return false;
            JournalEntry e;
            const auto sira = number<std::int32_t>(f["sira"]);
            const auto port = number<std::int32_t>(f["port"]);
            const auto device = number<std::int32_t>(f["cihaz"]);
            const auto pid = number<std::int64_t>(f["pid"]);
            if (!sira || !port || !device || !pid)
                return false;
            e.siraNo = *sira;
            e.port = *port;
            e.device = *device;
            e.pid = *pid;
            e.ip = f["ip"];
            e.model = f["model"];
            e.dataPath = f["veri"];
            e.backupPath = f["yedek"];
            e.rejectedPath = f["reddedilen"];
            if (f["kip"] != "tum" && f["kip"] != "yeni")
                return false;
            e.allRecords = f["kip"] == "tum";
            bool known = false;
            for (const auto& [s, name] : StageNames)
                if (f["asama"] == name) {
                    e.stage = s;
                    known = true;
                }
            if (!known)
                return false;
            e.host = f["bilgisayar"];
            // A journal of an earlier version knows only the process number.
            if (const auto it = f.find("basladi"); it != f.end())
                e.started = it->second;
            e.since = f["baslangic"];
            if (!parsePieces(f["v"], e.data) || !parsePieces(f["y"], e.backup) ||
                !parsePieces(f["r"], e.rejected) || e.data.size() != e.backup.size())
                return false;
            // operator[] makes an empty value for an absent key, which parseFound takes as no
            // piece found. This step follows parsePieces because it marks the lists filled there.
            if (!parseFound(f["ara"], e.data) || !parseFound(f["rara"], e.rejected))
                return false;
            for (std::size_t i = 0; i < e.data.size(); ++i)
                e.backup[i].found = e.data[i].found;
            if (const auto it = f.find("isaret"); it != f.end()) {
                if (it->second != "gecti")
                    return false;
                e.markMoved = true;
            }
            out.entries.push_back(std::move(e));
        } else if (line.substr(0, 2) == "F\t") {
            if (!has({"yol", "boyut", "satir", "once"}))
                return false;
            const auto size = number<std::int64_t>(f["boyut"]);
            const auto count = number<std::int64_t>(f["satir"]);
            const auto before = number<std::uint64_t>(f["once"], 16);
            if (!size || !count || !before)
                return false;
            out.points.push_back({f["yol"], *size, *count, *before});
        } else {
            return false;
        }
    }
    return true;
}

std::uint64_t hashBefore(const ReadAt& readAt, std::int64_t offset) {
    // Near the file's start there are fewer bytes to take: offset 100 hashes bytes 36 to 99, and
    // offset 10 the first ten.
    const std::int64_t from = std::max<std::int64_t>(0, offset - 64);
    return fnv(readAt(from, static_cast<std::size_t>(offset - from)));
}

std::int64_t linesBefore(const ReadAt& readAt, std::int64_t offset, const std::string& path,
                         const std::vector<JournalPoint>& points) {
    std::int64_t from = 0;
    std::int64_t lines = 0;
    for (const JournalPoint& p : points) {
        // Of the points that fit, the farthest one wins, whatever their order in the list. The
        // hash is tested last, so the file is read only for a point that would improve the start.
        // With offset 5000 and matching points at 2000 and 4500, just the last 500 bytes are
        // counted.
        if (p.path == path && p.size <= offset && p.size > from && hashBefore(readAt, p.size) == p.before) {
            from = p.size;
            lines = p.lines;
        }
    }
    constexpr std::size_t Chunk = 1u << 20;
    while (from < offset) {
        const std::string bytes =
            readAt(from, static_cast<std::size_t>(std::min<std::int64_t>(offset - from, Chunk)));
        // An empty read means that the file ends before offset; without this exit, from would
        // stand still and the loop would not end.
        if (bytes.empty())
            break;
        lines += std::count(bytes.begin(), bytes.end(), '\n');
        from += static_cast<std::int64_t>(bytes.size());
    }
    return lines;
}

namespace {

// Terminals worked at once read and update the journal from their own
// threads. The file's lock is taken only after it is opened: a thread that
// opened the journal another one has just created could take the lock first
// and find it empty, which reads as a journal cut to nothing. In one process
// the journal is used one thread at a time.
std::mutex& journalUse() {
    static std::mutex m;
    return m;
}

} // namespace

JournalFile::State JournalFile::read(const std::filesystem::path& path, JournalContent& out) {
    const std::lock_guard one(journalUse());
    out = {};
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return State::Missing;
    platform::LockedFile f;
    f.open(path, false, LockWaitMs);
    std::uint64_t seq = 0;
    int slot = 0;
    return readLocked(f, false, out, seq, slot);
}

// change may run twice: on an empty probe when the file does not exist, then on the content read
// under the file's lock, since another process may have made the journal meanwhile. It must bear
// being repeated. It must not call read or update either, as the mutex held here is not recursive.
void JournalFile::update(const std::filesystem::path& path,
                         const std::function<void(JournalContent&, State)>& change, bool bothSlots) {
    const std::lock_guard one(journalUse());
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        // No journal is made for a change that leaves it empty.
        JournalContent probe;
        change(probe, State::Missing);
        if (probe.entries.empty() && probe.points.empty())
            return;
    }
    platform::LockedFile f;
    f.open(path, true, LockWaitMs);
    JournalContent content;
    std::uint64_t seq = 0;
    int slot = 1;
    const State state = readLocked(f, f.created(), content, seq, slot);
    const std::string was = formatJournal(content);
    change(content, state);
    // With bothSlots the copy of the old content takes seq + 1, so the new one needs seq + 2 to be
    // the newest.
    const std::string text = slotText(seq + (bothSlots ? 2 : 1), formatJournal(content));
    // The header line counts too, so the content has a little less than 32768 bytes. The test
    // stands before the first write, so a content that does not fit overwrites neither slot.
    if (static_cast<std::int64_t>(text.size()) > SlotBytes)
        throw IoError(path.string() + " dolu: " + std::to_string(content.entries.size()) +
                      " yarım aktarım kaydı sığmıyor");
    if (f.size() < 2 * SlotBytes) {
        // Both slots take their room at once, so that a later update fits the
        // space the file already holds, on a full disk too. A journal that
        // could not take its room is not left half made.
        try {
            const std::string zeros(static_cast<std::size_t>(2 * SlotBytes - f.size()), '\0');
            f.writeAt(f.size(), zeros.data(), zeros.size());
        } catch (...) {
            if (f.created()) {
                // Some systems refuse to delete an open file, so it is closed first. The result of
                // remove is not looked at: the caller gets the error of the write.
                f.close();
                std::filesystem::remove(path, ec);
            }
            throw;
        }
    }
    // With the newest content in slot 0 under number 7, a plain update writes number 8 to slot 1.
    // With bothSlots the old content goes to slot 1 as 8, then the new one to slot 0 as 9.
    int target = 1 - slot;
    if (bothSlots) {
        const std::string copy = slotText(seq + 1, was);
        f.writeAt(target * SlotBytes, copy.data(), copy.size());
        // The copy must be on disk before the slot with the original is overwritten, or a power
        // cut could take both.
        f.sync();
        target = slot;
    }
    f.writeAt(target * SlotBytes, text.data(), text.size());
    f.sync();
}

} // namespace yoklama
