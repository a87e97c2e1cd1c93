#include "collect/RecordTails.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace yoklama {
namespace {

// How many of the file's last whole lines must be found in the other file.
constexpr std::size_t SharedLines = 2;

// The whole lines of a tail and the unfinished line after them.
struct Lines {
    std::string_view bytes;
    bool fromStart = false;          // the bytes begin at the file's start
    std::vector<std::size_t> starts; // where each whole line begins
    std::size_t wholeEnd = 0;        // after the last line end: where the unfinished line begins
    bool known = true;               // false: not one line end in a window short of the file's start

    std::size_t count() const { return starts.size(); }
    std::size_t end(std::size_t i) const { return i + 1 < starts.size() ? starts[i + 1] : wholeEnd; }
    std::string_view line(std::size_t i) const { return bytes.substr(starts[i], end(i) - starts[i]); }
    std::string_view unfinished() const { return bytes.substr(wholeEnd); }
};

Lines split(const FileTail& t) {
    Lines l;
    l.bytes = t.bytes;
    l.fromStart = t.whole();
    const std::size_t last = t.bytes.rfind('\n');
    if (last == std::string_view::npos) {
        l.known = l.fromStart;
        return l;
    }
    l.wholeEnd = last + 1;
    // A window that does not reach the file's start may begin inside a line.
    std::size_t pos = l.fromStart ? 0 : t.bytes.find('\n') + 1;
    while (pos < l.wholeEnd) {
        l.starts.push_back(pos);
        pos = t.bytes.find('\n', pos) + 1;
    }
    return l;
}

// An unfinished line that can be one of ours: none of our lines holds a CR
// before its end or is longer than the longest we write.
bool couldBeOurs(std::string_view unfinished) {
    return unfinished.size() <= LongestRepairedLine && unfinished.find('\r') == std::string_view::npos;
}

// Where the other file holds the last whole lines of the file behind: the end
// of that place in the other file. Of the places that fit, the one where both
// files hold as many bytes before those lines (aligned: the files are the same
// but for their ends, as a cut write leaves them) wins, since equal lines in a
// row (two punches of one person in one minute) fit further back as well;
// without it, the place nearest the end.
std::optional<std::size_t> sharedPlace(const Lines& behind, const Lines& other,
                                       std::optional<std::int64_t> aligned = std::nullopt) {
    const std::size_t n = behind.count();
    if (n == 0 || !behind.line(n - 1).ends_with("\r\n"))
        return std::nullopt;
    if (n < SharedLines && !behind.fromStart)
        return std::nullopt; // lines longer than the window: not ours to judge
    const std::size_t c = std::min(SharedLines, n);
    std::optional<std::size_t> nearest;
    for (std::size_t k = other.count(); k-- > 0;) {
        if (other.line(k) != behind.line(n - 1))
            continue;
        bool same = true;
        for (std::size_t j = 1; j < c && same; ++j) {
            if (k < j) {
                if (!other.fromStart)
                    return nearest; // the window ends before the place does
                same = false;       // the other file starts here, this one has more before
            } else {
                same = other.line(k - j) == behind.line(n - 1 - j);
            }
        }
        if (!same)
            continue;
        if (!aligned || static_cast<std::int64_t>(other.end(k)) == *aligned)
            return other.end(k);
        if (!nearest)
            nearest = other.end(k);
    }
    return nearest;
}

// Where in the other tail's bytes the behind file's whole lines would end if
// both files held the same bytes before them.
std::int64_t alignedEnd(const FileTail& behindTail, const Lines& behind, const FileTail& otherTail) {
    const std::int64_t behindEnd = behindTail.size - static_cast<std::int64_t>(behindTail.bytes.size()) +
                                   static_cast<std::int64_t>(behind.wholeEnd);
    return behindEnd - (otherTail.size - static_cast<std::int64_t>(otherTail.bytes.size()));
}

std::size_t cost(const TailRepair& r) {
    const auto one = [](const TailFix& f) { return f.cut.size() + f.append.size(); };
    return one(r.data) + one(r.backup);
}

void cutUnfinished(TailFix& fix, const FileTail& t, const Lines& l) {
    if (l.unfinished().empty())
        return;
    fix.cutTo = t.size - static_cast<std::int64_t>(t.bytes.size() - l.wholeEnd);
    fix.cut = std::string(l.unfinished());
}

// The backup file behind the data file: by whole lines, and perhaps by the rest
// of its own unfinished last line.
std::optional<TailRepair> backupBehind(const FileTail& dt, const Lines& d, const FileTail& bt, const Lines& b,
                                       std::size_t maxLag) {
    std::optional<std::size_t> place = sharedPlace(b, d, alignedEnd(bt, b, dt));
    const bool fromEmpty = !place && bt.size == 0 && !bt.createdNow && d.fromStart;
    if (fromEmpty)
        place = 0;
    if (!place)
        return std::nullopt;
    const std::string_view inBackup = b.unfinished();
    const std::string_view inData = d.bytes.substr(*place);
    if (!inData.starts_with(inBackup) && !inBackup.starts_with(inData))
        return std::nullopt;
    if (!couldBeOurs(inBackup) || !couldBeOurs(d.unfinished()))
        return std::nullopt;
    if (!inBackup.empty() && inBackup == inData)
        return std::nullopt; // the same unfinished line in both: not a write of ours
    // What both files are to hold after the shared place: the whole lines the
    // data file has there; an unfinished line of either goes.
    const std::string_view target = d.bytes.substr(*place, d.wholeEnd - *place);
    if (target.size() > maxLag)
        return std::nullopt;
    // Without a shared line to go by, every line taken must be one of ours.
    if (fromEmpty) {
        for (std::size_t i = target.find('\n'); i != std::string_view::npos; i = target.find('\n', i + 1))
            if (i == 0 || target[i - 1] != '\r')
                return std::nullopt;
    }
    TailRepair r;
    r.related = true;
    cutUnfinished(r.data, dt, d);
    if (inBackup.size() <= target.size()) {
        r.backup.append = std::string(target.substr(inBackup.size()));
        r.backup.completes = !inBackup.empty();
    } else {
        cutUnfinished(r.backup, bt, b);
    }
    return r;
}

// The data file cut inside the one line the backup file holds whole after the
// same lines: the data file gets the rest of that line.
std::optional<TailRepair> dataBehind(const FileTail& dt, const Lines& d, const FileTail& bt, const Lines& b) {
    const std::string_view torn = d.unfinished();
    if (torn.empty() || !couldBeOurs(torn))
        return std::nullopt;
    const std::optional<std::size_t> place = sharedPlace(d, b, alignedEnd(dt, d, bt));
    if (!place)
        return std::nullopt;
    const std::string_view inBackup = b.bytes.substr(*place);
    const std::size_t lineEnd = inBackup.find('\n');
    if (lineEnd == std::string_view::npos || !inBackup.starts_with(torn) || torn.size() > lineEnd)
        return std::nullopt;
    TailRepair r;
    r.related = true;
    r.data.append = std::string(inBackup.substr(torn.size(), lineEnd + 1 - torn.size()));
    r.data.completes = true;
    return r;
}

} // namespace

TailRepair planTailRepair(const FileTail& data, const FileTail& backup, std::size_t maxBackupLag) {
    const Lines d = split(data);
    const Lines b = split(backup);
    if (!d.known || !b.known)
        return {};
    std::optional<TailRepair> best = backupBehind(data, d, backup, b, maxBackupLag);
    if (std::optional<TailRepair> other = dataBehind(data, d, backup, b);
        other && (!best || cost(*other) < cost(*best)))
        best = std::move(other);
    return best ? *best : TailRepair{};
}

} // namespace yoklama
