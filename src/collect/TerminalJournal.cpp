#include "collect/TerminalJournal.h"

#include "collect/RecordLine.h"
#include "collect/RecordSink.h"
#include "collect/StepRecorder.h"
#include "host/TerminalRun.h"
#include "platform/Errors.h"
#include "platform/Process.h"
#include "qtpath/QtPath.h"

#include <QDateTime>
#include <QFile>
#include <QSysInfo>
#include <algorithm>
#include <memory>

namespace yoklama {

namespace {

// 1234567 as "1.234.567", as Turkish texts group thousands.
std::string grouped(std::int64_t n) {
    const std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out = n < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += '.';
        out += digits[i];
    }
    return out;
}

// Reads a record file that this run may hold open for writing too.
ReadAt fileReader(const std::string& path) {
    auto f = std::make_shared<QFile>(QString::fromStdString(path));
    return [f](std::int64_t offset, std::size_t n) -> std::string {
        if (!f->isOpen() && !f->open(QIODevice::ReadOnly))
            throw IoError(f->fileName().toStdString() + " okunamadı: " + f->errorString().toStdString());
        if (!f->seek(offset))
            return {};
        const QByteArray bytes = f->read(static_cast<qint64>(n));
        return bytes.toStdString();
    };
}

// The first field of every line of the terminal: its siraNo as "%.3d", and
// the comma after it.
std::string firstFieldOf(std::int32_t siraNo) {
    char buf[16];
    char* end = appendPadded(buf, siraNo, 3);
    *end++ = ',';
    return std::string(buf, end);
}

std::int64_t fileSize(const std::string& path) {
    return QFile(QString::fromStdString(path)).size();
}

// Whether pieces may hold lines: a piece still open (its end not written down,
// as when the run that wrote it was killed) holds any number until a run that
// opens the files finds its end.
bool mayHoldLines(const std::vector<JournalPiece>& pieces) {
    return std::any_of(pieces.begin(), pieces.end(), [](const JournalPiece& p) { return p.length != 0; });
}

// Whether an entry's read was cut short with lines written: its next read is
// matched against them.
bool unfinished(const JournalEntry& e) {
    return (e.stage == JournalStage::OutOfOperation || e.stage == JournalStage::Writing ||
            e.stage == JournalStage::BackInOperation) &&
           (!e.data.empty() || !e.rejected.empty());
}

// Whether the run that wrote the entry has gone and left the terminal out of
// operation.
bool leftDisabled(const JournalEntry& e) {
    if (e.stage == JournalStage::BackInOperation)
        return false;
    if (e.host != QSysInfo::machineHostName().toStdString())
        return false; // another computer's run: its process is not ours to judge
    if (e.pid == platform::currentProcessId() || !platform::processRunning(e.pid))
        return true;
    // After a restart the number may belong to another program: the run
    // that wrote the entry is the process that started when it did.
    const std::string started = platform::processStartMark(e.pid);
    return !e.started.empty() && !started.empty() && started != e.started;
}

} // namespace

// Lines in the pieces (the first length bytes of each) that begin with
// firstField: with it the count a terminal's read wrote among the lines of the
// terminals worked at the same time; without it every line, as the file
// numbers them.
static std::int64_t countLines(const std::vector<JournalPiece>& ps, const ReadAt& read,
                               std::string_view firstField = {}) {
    std::int64_t lines = 0;
    for (const JournalPiece& piece : ps) {
        constexpr std::int64_t Chunk = 1 << 20;
        std::string head; // the first bytes of the line at hand, up to its first field
        for (std::int64_t p = 0; p < piece.length; p += Chunk) {
            const std::string bytes =
                read(piece.offset + p, static_cast<std::size_t>(std::min(Chunk, piece.length - p)));
            if (bytes.empty())
                break;
            if (firstField.empty()) {
                lines += std::count(bytes.begin(), bytes.end(), '\n');
                continue;
            }
            for (std::size_t k = 0; k < bytes.size();) {
                const std::size_t nl = bytes.find('\n', k);
                const std::size_t end = nl == std::string::npos ? bytes.size() : nl + 1;
                if (head.size() < firstField.size())
                    head.append(bytes, k, std::min(end - k, firstField.size() - head.size()));
                if (nl != std::string::npos) {
                    if (head == firstField)
                        ++lines;
                    head.clear();
                }
                k = end;
            }
        }
    }
    return lines;
}

// One stream of lines an earlier read wrote (into both record files, or into
// the rejected-records file), met piece after piece as the records come, only
// as far as they match; and the order in which the terminal hands out the
// lines of the pieces, this read's own included, for the entry: should this
// read be cut short too, the next one meets them in that order.
struct TerminalJournal::Match {
    struct Lines {
        // The earlier pieces from `piece` on are not passed yet.
        std::vector<JournalPiece> a; // the data file's or the rejected-records file's pieces
        std::vector<JournalPiece> b; // the backup file's, beside the data file's
        ReadAt readA;
        ReadAt readB;
        std::size_t piece = 0;
        std::int64_t pos = 0; // within the piece
        std::string bufA, bufB;
        std::int64_t bufFrom = 0; // where the buffers begin within the piece
        bool active = false;
        // In the order the terminal handed their lines out: the pieces settled,
        // this read's own (open) piece, and the earlier lines met since it
        // opened. A line written after those goes into a new own piece.
        std::vector<JournalPiece> doneA, doneB;
        std::optional<JournalPiece> ownA, ownB;
        std::vector<JournalPiece> passedA, passedB;
        bool changed = false; // the order differs from the one the journal holds
        // Where the match ended at a line the two record files no longer hold
        // alike (edited by hand since), for the operator; empty otherwise.
        std::string edited;
        std::string nameA, nameB; // the files, as the settings name them

        std::int64_t length(std::size_t i) const {
            return b.empty() ? a[i].length : std::min(a[i].length, b[i].length);
        }
        // The first field of this terminal's lines ("007,"): lines of the
        // terminals a run worked at the same time interleave with its own in
        // a piece, and no two terminals whose lines begin alike are worked at
        // once. Empty: every line is the terminal's.
        std::string firstField;
        // Whether a line of this terminal was met in the current piece: one
        // found by its first line is entered only there.
        bool metHere = false;

        bool ours(std::string_view whole) const { return whole.substr(0, firstField.size()) == firstField; }
        // Reads both files' bytes of the piece from pos on, at least want.
        void fill(std::int64_t len, std::int64_t want) {
            const std::size_t n = static_cast<std::size_t>(std::min(len - pos, want));
            bufFrom = pos;
            bufA = readA(a[piece].offset + pos, n);
            if (!b.empty())
                bufB = readB(b[piece].offset + pos, n);
        }
        // The whole line at pos, its line end included, when one ends within
        // the piece; empty otherwise.
        std::string_view lineAt(std::int64_t len, std::size_t need) {
            constexpr std::int64_t Chunk = 1 << 20;
            std::int64_t want = std::max<std::int64_t>(Chunk, static_cast<std::int64_t>(need));
            for (;;) {
                if (pos < bufFrom ||
                    pos + static_cast<std::int64_t>(need) > bufFrom + static_cast<std::int64_t>(bufA.size()))
                    fill(len, want);
                const auto at = static_cast<std::size_t>(pos - bufFrom);
                const std::size_t nl = bufA.find('\n', at);
                if (nl != std::string::npos)
                    return std::string_view(bufA).substr(at, nl + 1 - at);
                if (bufFrom + static_cast<std::int64_t>(bufA.size()) >= len ||
                    bufA.size() < static_cast<std::size_t>(std::min(len - bufFrom, want)))
                    return {};
                // A line longer than what was read (another program's):
                // read on from its start.
                want *= 2;
                bufA.clear();
            }
        }
        // Steps over the lines at pos that another terminal of the run wrote,
        // held alike by both record files: what follows them is this
        // terminal's next line. A line the files do not hold alike stays for
        // the match to end at.
        void skipOthers() {
            if (firstField.empty())
                return;
            const std::int64_t len = length(piece);
            while (pos < len) {
                const std::string_view have = lineAt(len, firstField.size());
                if (have.empty() || ours(have))
                    return;
                const auto at = static_cast<std::size_t>(pos - bufFrom);
                if (!b.empty() && std::string_view(bufB).substr(at, have.size()) != have)
                    return;
                pos += static_cast<std::int64_t>(have.size());
            }
        }
        void drop() {
            bufA.clear();
            bufB.clear();
            bufFrom = 0;
        }
        // The first n bytes of the current piece were met: they follow the
        // lines before them.
        void pass(std::int64_t n) {
            if (n > 0) {
                for (auto [from, to] : {std::pair{&a, &passedA}, std::pair{&b, &passedB}}) {
                    if (from->empty())
                        continue;
                    JournalPiece p = (*from)[piece];
                    p.length = n;
                    p.found = false;
                    to->push_back(p);
                }
            }
            changed = true;
        }
        bool same(std::string_view line) {
            const std::size_t need = line.size() + 2;
            const std::int64_t len = length(piece);
            if (pos + static_cast<std::int64_t>(need) > len)
                return false;
            if (pos < bufFrom ||
                pos + static_cast<std::int64_t>(need) > bufFrom + static_cast<std::int64_t>(bufA.size())) {
                constexpr std::int64_t Chunk = 1 << 20;
                const std::size_t n = static_cast<std::size_t>(
                    std::min(len - pos, std::max<std::int64_t>(Chunk, static_cast<std::int64_t>(need))));
                bufFrom = pos;
                bufA = readA(a[piece].offset + pos, n);
                if (!b.empty())
                    bufB = readB(b[piece].offset + pos, n);
            }
            const auto at = static_cast<std::size_t>(pos - bufFrom);
            const std::string_view have = std::string_view(bufA).substr(at, need);
            if (have.size() != need || have.substr(0, line.size()) != line ||
                have.substr(line.size()) != "\r\n")
                return false;
            if (!b.empty() && std::string_view(bufB).substr(at, need) != have)
                return false;
            pos += static_cast<std::int64_t>(need);
            metHere = true;
            return true;
        }
        // Whether the line is the next earlier line. A piece found by its first
        // line lets records through until that line comes; where the records
        // leave a piece, the rest of it is not met again, and the match goes on
        // at the next piece found by its first line, or ends.
        bool next(std::string_view line) {
            while (active) {
                while (piece < a.size()) {
                    skipOthers();
                    if (pos < length(piece))
                        break;
                    pass(length(piece));
                    ++piece;
                    pos = 0;
                    metHere = false;
                    drop();
                }
                if (piece >= a.size()) {
                    active = false;
                    break;
                }
                if (same(line))
                    return true;
                if (a[piece].found && !metHere)
                    return false;
                if (!b.empty())
                    edited = editedAt(line);
                pass(pos);
                do
                    ++piece;
                while (piece < a.size() && !a[piece].found);
                pos = 0;
                metHere = false;
                drop();
            }
            return false;
        }
        // The line at the match's place in each record file: when they differ,
        // one was edited since the earlier read wrote both alike.
        std::string editedAt(std::string_view record) const {
            constexpr std::size_t Look = 4096;
            const auto lineAt = [](const std::string& bytes) {
                std::string l = bytes.substr(0, bytes.find('\n'));
                if (!l.empty() && l.back() == '\r')
                    l.pop_back();
                return l;
            };
            const std::string inA = lineAt(readA(a[piece].offset + pos, Look));
            const std::string inB = lineAt(readB(b[piece].offset + pos, Look));
            if (inA == inB)
                return {};
            JournalPiece before = a[piece];
            before.length = pos;
            const std::int64_t lines = countLines({before}, readA);
            const auto at = [&](const std::string& name, const JournalPiece& p) {
                return name + " dosyasının " + std::to_string(p.line + lines + 1) + ". satırı";
            };
            const std::string which = record == inB   ? at(nameA, a[piece])
                                      : record == inA ? at(nameB, b[piece])
                                                      : at(nameA, a[piece]) + " ile " + at(nameB, b[piece]);
            return which + " önceki yarım aktarımın yazdığından farklı (elle değiştirilmiş olabilir); "
                           "eşleşme orada bitti, terminalin oradan sonraki kayıtları yeniden yazıldı";
        }
        // Nothing more is met: a failed read of an earlier line leaves
        // nothing out from here on.
        void giveUp() {
            pass(pos);
            piece = a.size();
            pos = 0;
            active = false;
        }
        // Before a line is written after earlier lines were met: the own piece
        // ends where it stands, the met lines follow it, and the new own piece
        // begins at the files' ends (nextA, nextB).
        void settle(std::int64_t endA, std::int64_t endB, const std::optional<JournalPiece>& nextA,
                    const std::optional<JournalPiece>& nextB) {
            if (!passedA.empty()) {
                for (auto [own, end, done, passed, next] :
                     {std::tuple{&ownA, endA, &doneA, &passedA, &nextA},
                      std::tuple{&ownB, endB, &doneB, &passedB, &nextB}}) {
                    if (*own) {
                        (*own)->length = std::max<std::int64_t>(0, end - (*own)->offset);
                        if ((*own)->length > 0)
                            done->push_back(**own);
                        *own = *next;
                    }
                    done->insert(done->end(), passed->begin(), passed->end());
                    passed->clear();
                }
            }
            changed = false;
        }
        // The pieces in the order the terminal hands their lines out; an
        // earlier piece partly met is given whole.
        void layout(std::vector<JournalPiece>& outA, std::vector<JournalPiece>* outB, bool withOwn) const {
            for (auto [done, own, passed, rest, out] : {std::tuple{&doneA, &ownA, &passedA, &a, &outA},
                                                        std::tuple{&doneB, &ownB, &passedB, &b, outB}}) {
                if (out == nullptr)
                    continue;
                *out = *done;
                if (withOwn && *own)
                    out->push_back(**own);
                out->insert(out->end(), passed->begin(), passed->end());
                if (piece < rest->size())
                    out->insert(out->end(), rest->begin() + static_cast<std::ptrdiff_t>(piece), rest->end());
            }
        }
    };
    Lines records;
    Lines rejected;
    // The earlier read's pieces as they stood: kept whole, found by their
    // first line, when the terminal does not hand them out again.
    std::vector<JournalPiece> earlierData, earlierBackup, earlierRejected;
};

TerminalJournal::TerminalJournal(TerminalRun& host, int index)
    : m_host(host), m_r(host.terminalTable()[static_cast<std::size_t>(index)]) {
    m_entry = key();
}

TerminalJournal::~TerminalJournal() = default;

std::filesystem::path TerminalJournal::journalPath() const {
    return toPath(m_host.dataFolder() + QString::fromUtf8(JournalFileName));
}

std::string TerminalJournal::fileText() const {
    return (m_host.dataFolder() + QString::fromUtf8(JournalFileName)).toStdString();
}

JournalEntry TerminalJournal::key() const {
    JournalEntry e;
    e.siraNo = m_r.siraNo;
    e.ip = m_r.IP.toStdString();
    e.port = m_r.Port;
    e.device = m_r.cihazId;
    e.model = m_r.model;
    e.dataPath = (m_host.dataFolder() + m_host.dataFileName()).toStdString();
    e.backupPath = (m_host.backupFolder() + m_host.backupFileName()).toStdString();
    return e;
}

void TerminalJournal::note(const std::string& text) {
    addNote(m_notes, text);
}

void TerminalJournal::noteOnce(const std::string& key, const std::string& text) {
    if (m_host.firstTelling(fileText() + "\n" + key))
        note(text);
}

std::string TerminalJournal::takeNotes() {
    return std::exchange(m_notes, {});
}

void TerminalJournal::update(const std::function<void(JournalContent&)>& change) {
    if (!m_usable)
        return;
    try {
        JournalFile::update(journalPath(), [&](JournalContent& c, JournalFile::State state) {
            if (state == JournalFile::State::Damaged && !m_damaged) {
                m_damaged = true;
                noteOnce("bozuk", fileText() +
                                      " bozuk; önceki yarım aktarımlar bilinmediği için hiçbir satır "
                                      "atlanmadı, günlük yeniden başlatıldı");
            }
            change(c);
        });
    } catch (const std::exception& e) {
        m_usable = false;
        m_match.reset();
        // What the journal shows of this terminal from here on is what its
        // last update left: say that, and what the next run makes of it.
        std::string text = std::string("yarım aktarım günlüğü yazılamadı (") + e.what() + "); " + fileText() +
                           " bu terminali '" + stageName(m_savedStage) + "' aşamasında gösteriyor";
        if (m_savedStage != JournalStage::BackInOperation)
            text += ", bir sonraki çalışma onu devre dışı kalmış sanabilir";
        noteOnce("yazılamadı", text);
    }
}

std::string TerminalJournal::unwritableText(const std::exception& e, bool disabled) const {
    std::string why = e.what();
    // The system's text names the file already; the reason names it once.
    const std::string path = fileText();
    if (why.rfind(path + " ", 0) == 0)
        why.erase(0, path.size() + 1);
    // A text that says what failed (opening it, locking it) is told as it is.
    const bool says = why.rfind("yazılamadı", 0) == 0 || why.rfind("açılamadı", 0) == 0 ||
                      why.rfind("kilitlenemedi", 0) == 0 || why.rfind("okunamadı", 0) == 0;
    return path + " " + (says ? "" : "yazılamadı: ") + why +
           (disabled ? "; terminal okunmadı, kayıtlar terminalde"
                     : "; terminal devre dışı bırakılmadı ve okunmadı, kayıtlar terminalde");
}

void TerminalJournal::saveStage(JournalStage stage) {
    m_entry.stage = stage;
    const JournalEntry entry = m_entry;
    const std::vector<JournalPoint> ends = m_ends;
    update([&entry, &ends](JournalContent& c) {
        auto it = std::find_if(c.entries.begin(), c.entries.end(), [&](const JournalEntry& e) {
            return e.sameTerminal(entry) && e.sameFiles(entry);
        });
        if (it != c.entries.end())
            *it = entry;
        else
            c.entries.push_back(entry);
        for (const JournalPoint& p : ends) {
            std::erase_if(c.points, [&p](const JournalPoint& q) { return q.path == p.path; });
            c.points.push_back(p);
        }
    });
    if (m_usable)
        m_savedStage = stage;
}

// What the journal holds of this terminal before its read: its own entry for
// these files (taken out of the content), the same device left out of operation
// under another row number or into other files (marked back in operation, since
// this collection puts it back), and whether an unfinished read of it went into
// other files. mine takes over what must outlive this read.
namespace {

struct EarlierEntries {
    std::optional<JournalEntry> earlier;   // this terminal's, for these files
    std::optional<JournalEntry> takenOver; // the same device, left out of operation otherwise
    bool foreign = false;                  // an unfinished read of it into other files
};

EarlierEntries takeEarlier(JournalContent& c, JournalEntry& mine) {
    EarlierEntries out;
    // The same terminal, left out of operation by a run that has
    // gone under another row number or into other files (a data
    // folder moved since): this collection puts it back into
    // operation. The lines such a run wrote into these files carry
    // the old number, so no record of this read can be one of
    // them; those it wrote into other files stay for those files.
    const auto sameDevice = [&](const JournalEntry& e) {
        return e.ip == mine.ip && e.port == mine.port && e.device == mine.device && e.model == mine.model &&
               !(e.sameTerminal(mine) && e.sameFiles(mine)) &&
               (e.pid != mine.pid || e.started != mine.started);
    };
    const auto oldNumber = [&](const JournalEntry& e) {
        return sameDevice(e) && e.siraNo != mine.siraNo && e.sameFiles(mine);
    };
    for (JournalEntry& e : c.entries) {
        if (!sameDevice(e) || !leftDisabled(e))
            continue;
        out.takenOver = e;
        e.stage = JournalStage::BackInOperation;
    }
    std::erase_if(c.entries, [&](const JournalEntry& e) {
        return oldNumber(e) || (sameDevice(e) && e.stage == JournalStage::BackInOperation && !unfinished(e));
    });
    for (const JournalEntry& e : c.entries) {
        if (!e.sameTerminal(mine))
            continue;
        if (!e.sameFiles(mine)) {
            out.foreign = out.foreign || unfinished(e);
            continue;
        }
        out.earlier = e;
    }
    std::erase_if(c.entries,
                  [&](const JournalEntry& e) { return e.sameTerminal(mine) && e.sameFiles(mine); });
    // Out of operation since the run that has gone took it out,
    // for whoever is told of it should this run end before it is
    // back.
    if (out.earlier && leftDisabled(*out.earlier))
        mine.since = out.earlier->since;
    else if (out.takenOver)
        mine.since = out.takenOver->since;
    if (out.earlier && unfinished(*out.earlier)) {
        // The earlier read's lines stay recorded until this read has
        // shown whether it hands them out again.
        mine.allRecords = out.earlier->allRecords;
        mine.markMoved = out.earlier->markMoved;
        mine.data = out.earlier->data;
        mine.backup = out.earlier->backup;
        mine.rejected = out.earlier->rejected;
        mine.rejectedPath = out.earlier->rejectedPath;
    }
    return out;
}

} // namespace

// The next run finds this read's lines by reading the record files back:
// a file that is there and cannot be read would have them written twice.
void TerminalJournal::refuseUnreadableFiles() const {
    for (const auto& [kind, path] :
         {std::pair{"veri dosyası", m_entry.dataPath}, std::pair{"yedek dosyası", m_entry.backupPath}}) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(toPath(QString::fromStdString(path)), ec))
            continue; // made by this run, or refused when it is opened
        QFile f(QString::fromStdString(path));
        if (!f.open(QIODevice::ReadOnly))
            throw IoError(std::string(kind) + " " + path + " geri okunamıyor (" +
                          f.errorString().toStdString() + "); " + fileText() +
                          " bu terminalin satırlarının yerini tutamaz; terminal devre dışı bırakılmadı ve "
                          "okunmadı, kayıtlar terminalde");
    }
}

void TerminalJournal::outOfOperation() {
    m_entry = key();
    m_entry.allRecords = m_host.allRecordsChecked();
    m_entry.stage = JournalStage::OutOfOperation;
    m_entry.pid = platform::currentProcessId();
    m_entry.started = platform::processStartMark(m_entry.pid);
    m_entry.host = QSysInfo::machineHostName().toStdString();
    m_entry.since =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    std::optional<JournalEntry> earlier;
    std::optional<JournalEntry> takenOver;
    bool spoiled = false;
    bool foreign = false;
    bool missing = false;
    JournalEntry mine = m_entry;
    if (!m_usable)
        return;
    refuseUnreadableFiles();
    try {
        JournalFile::update(
            journalPath(),
            [&](JournalContent& c, JournalFile::State state) {
                earlier.reset();
                foreign = false;
                missing = state == JournalFile::State::Missing;
                if (state == JournalFile::State::Damaged)
                    m_damaged = true;
                spoiled = state == JournalFile::State::Read && c.otherCopySpoiled;
                mine = m_entry;
                const EarlierEntries found = takeEarlier(c, mine);
                earlier = found.earlier;
                takenOver = found.takenOver;
                foreign = found.foreign;
                c.entries.push_back(mine);
            },
            true);
    } catch (const std::exception& e) {
        m_usable = false;
        std::error_code ec;
        if (!std::filesystem::is_directory(journalPath().parent_path(), ec)) {
            // No folder, so no data file either: no line can be written
            // without its entry, and opening the data file says what is wrong.
            noteOnce("yazılamadı", std::string("yarım aktarım günlüğü yazılamadı (") + e.what() + ")");
            return;
        }
        throw IoError(unwritableText(e, false));
    }
    m_entry = mine;
    m_savedStage = JournalStage::OutOfOperation;
    m_missing = missing;
    if (m_damaged)
        noteOnce("bozuk", fileText() + " bozuk; önceki yarım aktarımlar bilinmediği için hiçbir satır "
                                       "atlanmadı, günlük yeniden başlatıldı");
    if (spoiled)
        // The whole copy may be the content before the last update: what
        // that update recorded is not known.
        noteOnce("kopya", fileText() +
                              " dosyasının iki kopyasından biri bozuk; diğeri okundu, bozuk kopyanın "
                              "bildirdiği satırlar yeniden yazılmış olabilir");
    if (foreign)
        noteOnce("başka dosyalar", fileText() + ": bu terminalin önceki yarım aktarımı başka veri ve yedek "
                                                "dosyalarına yazılmış; bu dosyalarda hiçbir satır atlanmadı");
    const JournalEntry* disabledBy = earlier && leftDisabled(*earlier) ? &*earlier
                                     : takenOver                       ? &*takenOver
                                                                       : nullptr;
    m_disabledBefore = disabledBy != nullptr;
    if (disabledBy)
        note("önceki bir çalışma terminali " + disabledBy->since +
             " tarihinden beri devre dışı bırakmıştı (" + fileText() + ")");
    if (earlier && unfinished(*earlier))
        m_earlier = earlier;
}

// The earlier read's pieces, the last of which ran to the files' ends, end
// where the files end now; they must still be where they were. When they are
// not, they are dropped and the operator is told that nothing is left out.
void TerminalJournal::earlierPiecesAt(const RecordSink::Place& at, const ReadAt& readData,
                                      const ReadAt& readBackup, std::vector<JournalPiece>& oldData,
                                      std::vector<JournalPiece>& oldBackup,
                                      std::vector<JournalPiece>& oldRejected) {
    oldData = m_earlier->data;
    oldBackup = m_earlier->backup;
    oldRejected = m_earlier->rejected;
    bool same = true;
    const auto close = [&same](std::vector<JournalPiece>& ps, std::int64_t size, const ReadAt& read) {
        for (JournalPiece& p : ps) {
            if (p.length < 0)
                p.length = size - p.offset;
            if (p.length < 0 || p.offset + p.length > size || hashBefore(read, p.offset) != p.before)
                same = false;
        }
    };
    // A piece the backup file refused the last line of (a full disk) got
    // that line from the mend at this open: the bytes that follow it in the
    // backup file are then those of the data file's piece, and the line is
    // in both files.
    const auto mended = [&](std::vector<JournalPiece>& a, std::vector<JournalPiece>& b) {
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
            const std::int64_t missing = a[i].length - b[i].length;
            if (b[i].length < 0 || missing <= 0)
                continue;
            const std::int64_t from = b[i].offset + b[i].length;
            if (from + missing > at.backupSize || (i + 1 < b.size() && b[i + 1].offset < from + missing))
                continue;
            const auto n = static_cast<std::size_t>(missing);
            if (readBackup(from, n) == readData(a[i].offset + b[i].length, n))
                b[i].length = a[i].length;
        }
    };
    // Both record files hold the same lines of a piece: pieces of unequal
    // length mean one file was replaced, cut or written over since.
    const auto sameLengths = [&same](const std::vector<JournalPiece>& a, const std::vector<JournalPiece>& b) {
        if (a.size() != b.size())
            same = false;
        for (std::size_t i = 0; same && i < a.size(); ++i)
            if (a[i].length != b[i].length)
                same = false;
    };
    try {
        close(oldData, at.dataSize, readData);
        close(oldBackup, at.backupSize, readBackup);
        if (same) {
            mended(oldData, oldBackup);
            sameLengths(oldData, oldBackup);
        }
        if (!oldRejected.empty()) {
            const ReadAt readRejected = fileReader(m_earlier->rejectedPath);
            close(oldRejected, fileSize(m_earlier->rejectedPath), readRejected);
        }
    } catch (const std::exception&) {
        same = false;
    }
    if (!same) {
        noteOnce("uyuşmuyor", fileText() + ": bu terminalin önceki yarım aktarımının yeri dosyalarla "
                                           "uyuşmuyor (dosyalar o zamandan beri değişmiş); hiçbir satır "
                                           "atlanmadı");
        oldData.clear();
        oldBackup.clear();
        oldRejected.clear();
        m_earlier.reset();
        m_entry.rejectedPath.clear();
    }
}

void TerminalJournal::writingFrom(RecordSink& sink) {
    if (!m_usable)
        return;
    // Where the files end now, taken at one moment: terminals worked at once
    // append to them meanwhile, and their lines are left out of the match by
    // their first field.
    const RecordSink::Place at = sink.place();
    const ReadAt readData = [&sink](std::int64_t o, std::size_t n) { return sink.readAt(false, o, n); };
    const ReadAt readBackup = [&sink](std::int64_t o, std::size_t n) { return sink.readAt(true, o, n); };
    if (m_missing && !sink.repairNote().empty())
        noteOnce("yok",
                 fileText() + " bulunamadı; kesilmiş bir önceki aktarımın satırları yeniden yazılabilir");
    JournalContent known;
    std::vector<JournalPoint> points;
    try {
        if (!sink.readable(false))
            throw IoError("veri dosyası " + m_entry.dataPath + " geri okunamıyor");
        if (!sink.readable(true))
            throw IoError("yedek dosyası " + m_entry.backupPath + " geri okunamıyor");
        if (JournalFile::read(journalPath(), known) == JournalFile::State::Read)
            points = known.points;
        m_dataLine = linesBefore(readData, at.dataSize, m_entry.dataPath, points) - at.dataLines;
        m_backupLine = linesBefore(readBackup, at.backupSize, m_entry.backupPath, points) - at.backupLines;
    } catch (const std::exception& e) {
        // Lines written now could not be found again by the next run: none
        // is written, as when the journal cannot take where they begin.
        throw IoError(std::string(e.what()) + "; " + fileText() +
                      " bu terminalin satırlarının yerini tutamaz; terminal okunmadı, kayıtlar terminalde");
    }
    std::vector<JournalPiece> oldData, oldBackup, oldRejected;
    if (m_earlier)
        earlierPiecesAt(at, readData, readBackup, oldData, oldBackup, oldRejected);
    const bool all = m_host.allRecordsChecked();
    m_match = std::make_unique<Match>();
    Match& m = *m_match;
    m.earlierData = oldData;
    m.earlierBackup = oldBackup;
    m.earlierRejected = oldRejected;
    if (m_earlier) {
        try {
            const std::string first = firstFieldOf(m_r.siraNo);
            m_earlierLines = countLines(oldData, readData, first);
            if (!oldRejected.empty())
                m_earlierLines += countLines(oldRejected, fileReader(m_earlier->rejectedPath), first);
        } catch (const std::exception&) {
            m_earlierLines = 0;
        }
        // A read of all records hands out the lines of a read of new records
        // somewhere after the terminal's first record, not at its start.
        if (all && (!m_earlier->allRecords || m_earlier->markMoved)) {
            for (auto* ps : {&oldData, &oldBackup, &oldRejected})
                for (JournalPiece& p : *ps)
                    p.found = true;
        }
    }
    m.records.a = oldData;
    m.records.b = oldBackup;
    m.records.readA = readData;
    m.records.readB = readBackup;
    m.records.nameA = m_entry.dataPath;
    m.records.nameB = m_entry.backupPath;
    m.records.active = !oldData.empty();
    m.records.ownA =
        JournalPiece{at.dataSize, m_dataLine + at.dataLines, -1, hashBefore(readData, at.dataSize)};
    m.records.ownB =
        JournalPiece{at.backupSize, m_backupLine + at.backupLines, -1, hashBefore(readBackup, at.backupSize)};
    m.records.firstField = firstFieldOf(m_r.siraNo);
    m.rejected.firstField = m.records.firstField;
    if (!oldRejected.empty()) {
        m.rejected.a = oldRejected;
        m.rejected.readA = fileReader(m_earlier->rejectedPath);
        m.rejected.active = true;
    }
    m_entry.allRecords = all;
    m_entry.markMoved = false;
    if (m_earlier && !all && m_earlier->markMoved) {
        // The terminal gives these lines again only with a read of all
        // records: this read's own lines follow them there, somewhere.
        moved();
    } else if (m_earlier && !all && !m_earlier->allRecords && m_earlierLines > 0) {
        // Whether the terminal hands the earlier read's lines out again shows
        // at the first record.
        m_checkMoved = true;
    }
    layOut(true);
    const JournalPiece dataEnd = *m.records.ownA;
    const JournalPiece backupEnd = *m.records.ownB;
    const JournalEntry entry = m_entry;
    m_entry.stage = JournalStage::Writing;
    m_sink = &sink;
    try {
        writeBeginning(entry, dataEnd, backupEnd);
        m_savedStage = JournalStage::Writing;
    } catch (const std::exception& e) {
        m_usable = false;
        m_match.reset();
        throw IoError(unwritableText(e, true));
    }
}

void TerminalJournal::layOut(bool withOwn) {
    if (!m_match)
        return;
    m_match->records.layout(m_entry.data, &m_entry.backup, withOwn);
    m_match->rejected.layout(m_entry.rejected, nullptr, withOwn);
}

void TerminalJournal::moved() {
    Match& m = *m_match;
    m_moved = !(m_earlier && m_earlier->markMoved);
    m_entry.markMoved = true;
    const auto keep = [](Match::Lines& l, const std::vector<JournalPiece>& a,
                         const std::vector<JournalPiece>& b) {
        l.doneA = a;
        l.doneB = b;
        for (auto* ps : {&l.doneA, &l.doneB})
            for (JournalPiece& p : *ps)
                p.found = true;
        for (auto* own : {&l.ownA, &l.ownB})
            if (*own)
                (*own)->found = true;
        l.a.clear();
        l.b.clear();
        l.passedA.clear();
        l.passedB.clear();
        l.piece = 0;
        l.pos = 0;
        l.active = false;
        l.changed = false;
    };
    keep(m.records, m.earlierData, m.earlierBackup);
    keep(m.rejected, m.earlierRejected, {});
    m_checkMoved = false;
}

void TerminalJournal::writeBeginning(const JournalEntry& entry, const JournalPiece& dataEnd,
                                     const JournalPiece& backupEnd) {
    JournalFile::update(journalPath(), [&](JournalContent& c, JournalFile::State) {
        // Nobody but this run writes these files while it holds them: a piece
        // of another run's entry that ran to their ends ends here.
        const auto endAt = [](std::vector<JournalPiece>& ps, std::int64_t end) {
            for (JournalPiece& p : ps)
                if (p.length < 0)
                    p.length = std::max<std::int64_t>(0, end - p.offset);
        };
        for (JournalEntry& e : c.entries) {
            if (e.sameTerminal(entry))
                continue;
            // A terminal this run works at the same time writes on: its piece
            // ends when its read does.
            if (e.pid == entry.pid && e.host == entry.host && e.started == entry.started)
                continue;
            if (e.dataPath == entry.dataPath)
                endAt(e.data, dataEnd.offset);
            if (e.backupPath == entry.backupPath)
                endAt(e.backup, backupEnd.offset);
        }
        JournalEntry mine = entry;
        mine.stage = JournalStage::Writing;
        std::erase_if(c.entries,
                      [&](const JournalEntry& e) { return e.sameTerminal(mine) && e.sameFiles(mine); });
        c.entries.push_back(mine);
    });
}

bool TerminalJournal::alreadyWritten(std::string_view line, Stream stream) {
    if (!m_match)
        return false;
    Match::Lines& lines = stream == Stream::Records ? m_match->records : m_match->rejected;
    bool same = false;
    try {
        same = lines.next(line);
    } catch (const std::exception&) {
        lines.giveUp();
    }
    if (m_checkMoved) {
        m_checkMoved = false;
        // A first line edited by hand since is no sign of a moving mark.
        if (!same && lines.edited.empty()) {
            // The first record is not the earlier read's first line: the
            // terminal did not hand those lines out again, and only a read of
            // all records will. They stay for it, this read's own after them.
            moved();
            layOut(true);
            saveStage(JournalStage::Writing);
            return false;
        }
    }
    if (same) {
        ++m_skipped;
        return true;
    }
    if (!lines.edited.empty())
        note(std::exchange(lines.edited, {}));
    if (lines.changed)
        settle(stream);
    return false;
}

void TerminalJournal::settle(Stream stream) {
    Match::Lines& lines = stream == Stream::Records ? m_match->records : m_match->rejected;
    std::int64_t endA = 0;
    std::int64_t endB = 0;
    std::optional<JournalPiece> nextA, nextB;
    try {
        if (stream == Stream::Records && m_sink != nullptr) {
            // Lengths and lines taken at one moment: terminals worked at once
            // append meanwhile.
            RecordSink& sink = *m_sink;
            const RecordSink::Place at = sink.place();
            endA = at.dataSize;
            endB = at.backupSize;
            nextA = JournalPiece{
                endA, m_dataLine + at.dataLines, -1,
                hashBefore([&sink](std::int64_t o, std::size_t n) { return sink.readAt(false, o, n); },
                           endA)};
            nextB = JournalPiece{
                endB, m_backupLine + at.backupLines, -1,
                hashBefore([&sink](std::int64_t o, std::size_t n) { return sink.readAt(true, o, n); }, endB)};
        } else if (stream == Stream::Rejected && lines.ownA) {
            const ReadAt read = fileReader(m_entry.rejectedPath);
            endA = fileSize(m_entry.rejectedPath);
            JournalPiece own = *lines.ownA;
            own.length = std::max<std::int64_t>(0, endA - own.offset);
            nextA = JournalPiece{endA, own.line + countLines({own}, read), -1, hashBefore(read, endA)};
        }
    } catch (const std::exception&) {
        // Where this read's lines stand cannot be told: the earlier lines met
        // are kept out of the entry rather than placed wrong.
        lines.passedA.clear();
        lines.passedB.clear();
    }
    lines.settle(endA, endB, nextA, nextB);
    layOut(true);
    saveStage(JournalStage::Writing);
}

void TerminalJournal::rejectedFrom(const QString& path, std::int64_t size) {
    if (!m_usable || !m_match)
        return;
    const std::string p = path.toStdString();
    Match::Lines& lines = m_match->rejected;
    if (!m_entry.rejectedPath.empty() && m_entry.rejectedPath != p)
        lines = Match::Lines{};
    m_entry.rejectedPath = p;
    const ReadAt read = fileReader(p);
    try {
        JournalContent known;
        std::vector<JournalPoint> points;
        if (JournalFile::read(journalPath(), known) == JournalFile::State::Read)
            points = known.points;
        lines.ownA = JournalPiece{size, linesBefore(read, size, p, points), -1, hashBefore(read, size)};
        lines.ownA->found = m_entry.markMoved;
    } catch (const std::exception& e) {
        throw IoError(std::string(e.what()) + "; " + fileText() +
                      " bu terminalin reddedilen kayıtlarının yerini tutamaz");
    }
    layOut(true);
    saveStage(JournalStage::Writing);
}

void TerminalJournal::nothingCame() {
    if (!m_earlier || m_match)
        return;
    // The read handed out no record: none of the earlier lines came again.
    std::vector<JournalPiece> data = m_earlier->data;
    try {
        for (JournalPiece& p : data)
            if (p.length < 0)
                p.length = std::max<std::int64_t>(0, fileSize(m_earlier->dataPath) - p.offset);
        m_earlierLines = countLines(data, fileReader(m_earlier->dataPath), firstFieldOf(m_r.siraNo));
    } catch (const std::exception&) {
        m_earlierLines = 0;
    }
    m_match = std::make_unique<Match>();
    if (m_host.allRecordsChecked()) {
        // The terminal holds no record: the earlier lines will not come again.
        m_entry.data.clear();
        m_entry.backup.clear();
        m_entry.rejected.clear();
        return;
    }
    if (m_earlier->allRecords && !m_earlier->markMoved)
        return; // a read of all records meets them again where they were
    if (m_earlierLines == 0)
        return;
    // Kept for the read of all records that gives them again.
    m_match->earlierData = m_earlier->data;
    m_match->earlierBackup = m_earlier->backup;
    m_match->earlierRejected = m_earlier->rejected;
    moved();
    m_entry.allRecords = false;
    layOut(false);
}

void TerminalJournal::linesEnded(RecordSink& sink, std::int64_t rejectedEnd) {
    if (!m_usable || !m_match || m_sink == nullptr)
        return;
    // A read of new records that handed out no record gave none of the
    // earlier lines again.
    if (m_checkMoved)
        moved();
    const RecordSink::Place at = sink.place();
    const auto end = [](std::optional<JournalPiece>& own, std::int64_t size) {
        if (own && own->length < 0)
            own->length = std::max<std::int64_t>(0, size - own->offset);
    };
    end(m_match->records.ownA, at.dataSize);
    end(m_match->records.ownB, at.backupSize);
    if (rejectedEnd >= 0)
        end(m_match->rejected.ownA, rejectedEnd);
    // The earlier lines the read did not reach stay as they were: a read cut
    // short meets them at the next run.
    layOut(true);
    try {
        const ReadAt readData = [&sink](std::int64_t o, std::size_t n) { return sink.readAt(false, o, n); };
        const ReadAt readBackup = [&sink](std::int64_t o, std::size_t n) { return sink.readAt(true, o, n); };
        m_ends.clear();
        // The lines every terminal sharing the files wrote since they were
        // opened, counted where this read began.
        if (sink.readable(false))
            m_ends.push_back({m_entry.dataPath, at.dataSize, m_dataLine + at.dataLines,
                              hashBefore(readData, at.dataSize)});
        if (sink.readable(true))
            m_ends.push_back({m_entry.backupPath, at.backupSize, m_backupLine + at.backupLines,
                              hashBefore(readBackup, at.backupSize)});
    } catch (const std::exception&) {
        m_ends.clear();
    }
    m_sink = nullptr; // the files close now
}

void TerminalJournal::readComplete() {
    if (m_usable)
        saveStage(JournalStage::Complete);
}

void TerminalJournal::cleared() {
    if (m_usable)
        saveStage(JournalStage::Cleared);
}

void TerminalJournal::backInOperation(bool enabled) {
    if (m_skipped > 0)
        note("önceki yarım aktarımın " + grouped(m_skipped) +
             " kaydı zaten dosyalardaydı; yeniden yazılmadı");
    else if (m_moved && m_earlierLines > 0)
        note("önceki yarım kalan yeni kayıt okuması " + grouped(m_earlierLines) +
             " kaydı dosyalara yazmıştı ve terminal bu okumada onlardan hiçbirini yeniden vermedi; hiçbiri "
             "yeniden yazılmadı, terminalin tuttuğu kayıtların geri kalanını tüm kayıtların okunması "
             "gösterir");
    if (!m_usable)
        return;
    const bool finished = m_entry.stage == JournalStage::Complete || m_entry.stage == JournalStage::Cleared;
    if (!enabled) {
        // The next run tells that the terminal may still be disabled.
        saveStage(m_entry.stage);
        return;
    }
    if (m_entry.markMoved && finished && !m_moved) {
        // A complete read of new records after the one that showed the mark
        // moving: its lines are as any such read's, and the entry keeps only
        // the lines the cut-short read and the warned one wrote.
        layOut(false);
    }
    const bool wrote = mayHoldLines(m_entry.data) || mayHoldLines(m_entry.rejected);
    if (wrote && (!finished || m_entry.markMoved)) {
        saveStage(JournalStage::BackInOperation);
        return;
    }
    const JournalEntry entry = m_entry;
    const std::vector<JournalPoint> ends = m_ends;
    update([&entry, &ends](JournalContent& c) {
        std::erase_if(c.entries,
                      [&](const JournalEntry& e) { return e.sameTerminal(entry) && e.sameFiles(entry); });
        for (const JournalPoint& p : ends) {
            std::erase_if(c.points, [&p](const JournalPoint& q) { return q.path == p.path; });
            c.points.push_back(p);
        }
    });
}

std::string TerminalJournal::clearRefusal() const {
    if (!m_usable || !m_entry.markMoved || m_host.allRecordsChecked())
        return {};
    return "kayıtlar terminalden silinmedi: önceki yarım kalan okumanın yazmadığı kayıtlar ancak tüm "
           "kayıtların okunmasıyla alınabilir";
}

std::vector<JournalEntry> terminalsLeftDisabled(const QString& dataFolder) {
    JournalContent c;
    try {
        if (JournalFile::read(toPath(dataFolder + QString::fromUtf8(JournalFileName)), c) !=
            JournalFile::State::Read)
            return {};
    } catch (const std::exception&) {
        return {};
    }
    std::vector<JournalEntry> out;
    for (const JournalEntry& e : c.entries)
        if (leftDisabled(e))
            out.push_back(e);
    return out;
}

std::string leftDisabledText(const JournalEntry& e) {
    return std::to_string(e.siraNo) + ". terminal " + e.ip + ":" + std::to_string(e.port) + " (" + e.model +
           ") " + e.since +
           " tarihinden beri devre dışı olabilir: onu devre dışı bırakan çalışma yarıda kaldı; ona ulaşan "
           "ilk "
           "komut onu önce yeniden etkinleştirir";
}

std::optional<JournalEntry> leftDisabledEntry(TerminalRun& host, int index) {
    const TReader& r = host.terminalTable()[static_cast<std::size_t>(index)];
    // The terminal, whatever its row's number: a row renumbered or moved since
    // the run that left it disabled is still that terminal.
    for (const JournalEntry& e : terminalsLeftDisabled(host.dataFolder()))
        if (e.ip == r.IP.toStdString() && e.port == r.Port && e.device == r.cihazId && e.model == r.model)
            return e;
    return std::nullopt;
}

bool markBackInOperation(TerminalRun& host, const JournalEntry& entry) {
    try {
        JournalFile::update(toPath(host.dataFolder() + QString::fromUtf8(JournalFileName)),
                            [&entry](JournalContent& c, JournalFile::State) {
                                for (JournalEntry& e : c.entries)
                                    if (e.sameTerminal(entry) && e.sameFiles(entry))
                                        e.stage = JournalStage::BackInOperation;
                                std::erase_if(c.entries, [](const JournalEntry& e) {
                                    return e.stage == JournalStage::BackInOperation && !unfinished(e);
                                });
                            });
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace yoklama
