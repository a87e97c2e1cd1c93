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

// The lines an earlier read wrote, read piece after piece as the records
// come, only as far as they match; the record files' pieces must hold the
// same bytes in both files.
struct TerminalJournal::Match {
    struct Lines {
        std::vector<JournalPiece> a; // the data file's or the rejected-records file's pieces
        std::vector<JournalPiece> b; // the backup file's, beside the data file's
        ReadAt readA;
        ReadAt readB;
        std::size_t piece = 0;
        std::int64_t pos = 0; // within the piece
        std::string bufA, bufB;
        std::int64_t bufFrom = 0; // where the buffers begin within the piece
        bool active = false;

        std::int64_t length(std::size_t i) const {
            return b.empty() ? a[i].length : std::min(a[i].length, b[i].length);
        }
        // The first field of this terminal's lines ("007,"): lines of the
        // terminals a run worked at the same time interleave with its own in
        // a piece, and no two terminals whose lines begin alike are worked at
        // once. Empty: every line is the terminal's.
        std::string firstField;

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
        enum class Next { Same, UsedUp, Differs };
        Next next(std::string_view line) {
            const std::size_t need = line.size() + 2;
            for (;;) {
                while (piece < a.size() && pos >= length(piece)) {
                    ++piece;
                    pos = 0;
                    bufA.clear();
                    bufB.clear();
                }
                if (piece >= a.size())
                    return Next::UsedUp;
                const std::int64_t len = length(piece);
                const std::string_view have = lineAt(len, need);
                if (have.empty())
                    return Next::Differs;
                if (!ours(have)) {
                    pos += static_cast<std::int64_t>(have.size());
                    continue;
                }
                if (have.size() != need || have.substr(0, line.size()) != line ||
                    have.substr(line.size()) != "\r\n")
                    return Next::Differs;
                const auto at = static_cast<std::size_t>(pos - bufFrom);
                if (!b.empty() && std::string_view(bufB).substr(at, need) != have)
                    return Next::Differs;
                pos += static_cast<std::int64_t>(need);
                return Next::Same;
            }
        }
        // The pieces up to where the match got.
        static std::vector<JournalPiece> prefix(const std::vector<JournalPiece>& ps, std::size_t piece,
                                                std::int64_t pos) {
            std::vector<JournalPiece> out(
                ps.begin(), ps.begin() + static_cast<std::ptrdiff_t>(std::min(piece, ps.size())));
            if (piece < ps.size() && pos > 0) {
                out.push_back(ps[piece]);
                out.back().length = pos;
            }
            return out;
        }
        // This terminal's lines in all the pieces: the count the earlier read
        // wrote.
        std::int64_t countLines() const {
            std::int64_t lines = 0;
            for (std::size_t i = 0; i < a.size(); ++i) {
                constexpr std::int64_t Chunk = 1 << 20;
                std::string head; // the first bytes of the line at hand, up to its first field
                for (std::int64_t p = 0; p < length(i); p += Chunk) {
                    const std::string bytes =
                        readA(a[i].offset + p, static_cast<std::size_t>(std::min(Chunk, length(i) - p)));
                    if (bytes.empty())
                        break;
                    for (std::size_t k = 0; k < bytes.size();) {
                        const std::size_t nl = bytes.find('\n', k);
                        const std::size_t end = nl == std::string::npos ? bytes.size() : nl + 1;
                        if (head.size() < firstField.size())
                            head.append(bytes, k, std::min(end - k, firstField.size() - head.size()));
                        if (nl != std::string::npos) {
                            if (ours(head))
                                ++lines;
                            head.clear();
                        }
                        k = end;
                    }
                }
            }
            return lines;
        }
    };
    Lines records;
    Lines rejected;
    std::size_t earlierRecordPieces = 0;
    std::size_t earlierRejectedPieces = 0;
    bool stopped = false;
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
        noteOnce("yazılamadı", std::string("yarım aktarım günlüğü yazılamadı (") + e.what() +
                                   "); bu terminalin satırları bir sonraki çalışmada yeniden yazılabilir");
    }
}

std::string TerminalJournal::unwritableText(const std::exception& e, bool disabled) const {
    std::string why = e.what();
    // The system's text names the file already; the reason names it once.
    const std::string path = fileText();
    if (why.rfind(path + " ", 0) == 0)
        why.erase(0, path.size() + 1);
    return path + " " + (why.rfind("yazılamadı", 0) == 0 ? "" : "yazılamadı: ") + why +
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
    bool foreign = false;
    bool missing = false;
    JournalEntry mine = m_entry;
    if (!m_usable)
        return;
    try {
        JournalFile::update(journalPath(), [&](JournalContent& c, JournalFile::State state) {
            earlier.reset();
            foreign = false;
            missing = state == JournalFile::State::Missing;
            if (state == JournalFile::State::Damaged)
                m_damaged = true;
            mine = m_entry;
            for (const JournalEntry& e : c.entries) {
                if (!e.sameTerminal(mine))
                    continue;
                if (!e.sameFiles(mine)) {
                    foreign = foreign || unfinished(e);
                    continue;
                }
                earlier = e;
            }
            std::erase_if(c.entries,
                          [&](const JournalEntry& e) { return e.sameTerminal(mine) && e.sameFiles(mine); });
            if (earlier && unfinished(*earlier)) {
                // The earlier read's lines stay recorded until this read has
                // shown whether it hands them out again.
                mine.allRecords = earlier->allRecords;
                mine.data = earlier->data;
                mine.backup = earlier->backup;
                mine.rejected = earlier->rejected;
                mine.rejectedPath = earlier->rejectedPath;
            }
            c.entries.push_back(mine);
        });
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
    m_missing = missing;
    if (m_damaged)
        noteOnce("bozuk", fileText() + " bozuk; önceki yarım aktarımlar bilinmediği için hiçbir satır "
                                       "atlanmadı, günlük yeniden başlatıldı");
    if (foreign)
        noteOnce("başka dosyalar", fileText() + ": bu terminalin önceki yarım aktarımı başka veri ve yedek "
                                                "dosyalarına yazılmış; bu dosyalarda hiçbir satır atlanmadı");
    if (earlier && leftDisabled(*earlier))
        note("önceki bir çalışma terminali " + earlier->since + " tarihinden beri devre dışı bırakmıştı (" +
             fileText() + ")");
    if (earlier && unfinished(*earlier))
        m_earlier = earlier;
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
        if (!sink.readable())
            throw IoError("kayıt dosyaları okunamıyor");
        if (JournalFile::read(journalPath(), known) == JournalFile::State::Read)
            points = known.points;
        m_dataLine = linesBefore(readData, at.dataSize, m_entry.dataPath, points) - at.dataLines;
        m_backupLine = linesBefore(readBackup, at.backupSize, m_entry.backupPath, points) - at.backupLines;
    } catch (const std::exception& e) {
        m_usable = false;
        noteOnce("okunamadı", std::string("yarım aktarım günlüğü kullanılamadı (") + e.what() +
                                  "); hiçbir satır atlanmadı");
        return;
    }
    std::vector<JournalPiece> oldData, oldBackup, oldRejected;
    if (m_earlier) {
        // The earlier read's pieces, the last of which ran to the files' ends,
        // end where the files end now; they must still be where they were.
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
        const auto sameLengths = [&same](const std::vector<JournalPiece>& a,
                                         const std::vector<JournalPiece>& b) {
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
    if (m_earlier) {
        m_match = std::make_unique<Match>();
        m_match->records.a = oldData;
        m_match->records.b = oldBackup;
        m_match->records.readA = readData;
        m_match->records.readB = readBackup;
        m_match->records.active = !oldData.empty();
        m_match->records.firstField = firstFieldOf(m_r.siraNo);
        m_match->rejected.firstField = m_match->records.firstField;
        if (!oldRejected.empty()) {
            m_match->rejected.a = oldRejected;
            m_match->rejected.readA = fileReader(m_earlier->rejectedPath);
            m_match->rejected.active = true;
        }
        m_match->earlierRecordPieces = oldData.size();
        m_match->earlierRejectedPieces = oldRejected.size();
        try {
            m_earlierLines = m_match->records.countLines() + m_match->rejected.countLines();
        } catch (const std::exception&) {
            m_earlierLines = 0;
        }
    }
    // Lines of this read go after the files' ends: what the earlier read left
    // is kept as it is until the match has passed it.
    m_entry.data = oldData;
    m_entry.backup = oldBackup;
    m_entry.rejected = oldRejected;
    m_entry.data.push_back({at.dataSize, m_dataLine + at.dataLines, -1, hashBefore(readData, at.dataSize)});
    m_entry.backup.push_back(
        {at.backupSize, m_backupLine + at.backupLines, -1, hashBefore(readBackup, at.backupSize)});
    if (!m_earlier)
        m_entry.allRecords = m_host.allRecordsChecked();
    const JournalPiece dataEnd = m_entry.data.back();
    const JournalPiece backupEnd = m_entry.backup.back();
    const JournalEntry entry = m_entry;
    m_entry.stage = JournalStage::Writing;
    try {
        writeBeginning(entry, dataEnd, backupEnd);
    } catch (const std::exception& e) {
        m_usable = false;
        m_match.reset();
        throw IoError(unwritableText(e, true));
    }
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
    if (!m_match || m_match->stopped)
        return false;
    Match::Lines& lines = stream == Stream::Records ? m_match->records : m_match->rejected;
    if (!lines.active)
        return false;
    Match::Lines::Next next = Match::Lines::Next::Differs;
    try {
        next = lines.next(line);
    } catch (const std::exception&) {
        next = Match::Lines::Next::Differs;
    }
    switch (next) {
    case Match::Lines::Next::Same:
        ++m_skipped;
        return true;
    case Match::Lines::Next::UsedUp:
        lines.active = false;
        return false;
    case Match::Lines::Next::Differs:
        break;
    }
    stopMatch();
    return false;
}

void TerminalJournal::stopMatch() {
    if (!m_match || m_match->stopped)
        return;
    m_match->stopped = true;
    // From here on the terminal hands out other records than the earlier
    // read: what the earlier read wrote counts only as far as they agreed.
    const Match& m = *m_match;
    const auto cut = [](std::vector<JournalPiece>& ps, std::size_t earlier, const Match::Lines& l) {
        std::vector<JournalPiece> kept = Match::Lines::prefix(
            std::vector<JournalPiece>(ps.begin(), ps.begin() + static_cast<std::ptrdiff_t>(earlier)), l.piece,
            l.pos);
        kept.insert(kept.end(), ps.begin() + static_cast<std::ptrdiff_t>(earlier), ps.end());
        ps = std::move(kept);
    };
    cut(m_entry.data, m.earlierRecordPieces, m.records);
    cut(m_entry.backup, m.earlierRecordPieces, m.records);
    cut(m_entry.rejected, m.earlierRejectedPieces, m.rejected);
    saveStage(JournalStage::Writing);
}

void TerminalJournal::rejectedFrom(const QString& path, std::int64_t size) {
    if (!m_usable)
        return;
    const std::string p = path.toStdString();
    if (!m_entry.rejectedPath.empty() && m_entry.rejectedPath != p) {
        m_entry.rejected.clear();
    }
    m_entry.rejectedPath = p;
    const ReadAt read = fileReader(p);
    try {
        JournalContent known;
        std::vector<JournalPoint> points;
        if (JournalFile::read(journalPath(), known) == JournalFile::State::Read)
            points = known.points;
        m_entry.rejected.push_back({size, linesBefore(read, size, p, points), -1, hashBefore(read, size)});
    } catch (const std::exception& e) {
        m_usable = false;
        noteOnce("okunamadı", std::string("yarım aktarım günlüğü kullanılamadı (") + e.what() +
                                  "); hiçbir satır atlanmadı");
        return;
    }
    saveStage(JournalStage::Writing);
}

void TerminalJournal::nothingCame() {
    if (!m_earlier || m_match)
        return;
    // The read handed out no record: none of the earlier lines came again.
    try {
        Match::Lines lines;
        lines.a = m_earlier->data;
        for (JournalPiece& p : lines.a)
            if (p.length < 0)
                p.length = std::max<std::int64_t>(0, fileSize(m_earlier->dataPath) - p.offset);
        lines.readA = fileReader(m_earlier->dataPath);
        lines.firstField = firstFieldOf(m_r.siraNo);
        m_earlierLines = lines.countLines();
    } catch (const std::exception&) {
        m_earlierLines = 0;
    }
    m_match = std::make_unique<Match>();
    m_match->stopped = true;
    m_entry.data.clear();
    m_entry.backup.clear();
    m_entry.rejected.clear();
}

void TerminalJournal::linesEnded(RecordSink& sink, std::int64_t rejectedEnd) {
    if (!m_usable || m_entry.data.empty())
        return;
    // A match still going when the read ended leaves the earlier lines it did
    // not reach as they were.
    if (m_match && !m_match->stopped && (m_match->records.active || m_match->rejected.active))
        stopMatch();
    const RecordSink::Place at = sink.place();
    const auto end = [](std::vector<JournalPiece>& ps, std::int64_t size) {
        if (!ps.empty() && ps.back().length < 0)
            ps.back().length = std::max<std::int64_t>(0, size - ps.back().offset);
    };
    end(m_entry.data, at.dataSize);
    end(m_entry.backup, at.backupSize);
    if (rejectedEnd >= 0)
        end(m_entry.rejected, rejectedEnd);
    try {
        const ReadAt readData = [&sink](std::int64_t o, std::size_t n) { return sink.readAt(false, o, n); };
        const ReadAt readBackup = [&sink](std::int64_t o, std::size_t n) { return sink.readAt(true, o, n); };
        m_ends.clear();
        // The lines every terminal sharing the files wrote since they were
        // opened, counted where this read began.
        if (sink.readable()) {
            m_ends.push_back({m_entry.dataPath, at.dataSize, m_dataLine + at.dataLines,
                              hashBefore(readData, at.dataSize)});
            m_ends.push_back({m_entry.backupPath, at.backupSize, m_backupLine + at.backupLines,
                              hashBefore(readBackup, at.backupSize)});
        }
    } catch (const std::exception&) {
        m_ends.clear();
    }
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
    else if (m_earlier && m_earlierLines > 0 && !m_earlier->allRecords && m_match)
        note("önceki yarım kalan yeni kayıt okuması " + grouped(m_earlierLines) +
             " kaydı dosyalara yazmıştı ve terminal bu okumada onlardan hiçbirini yeniden vermedi; hiçbiri "
             "yeniden yazılmadı, terminalin tuttuğu kayıtların geri kalanını tüm kayıtların okunması "
             "gösterir");
    if (!m_usable)
        return;
    const bool wrote = mayHoldLines(m_entry.data) || mayHoldLines(m_entry.rejected);
    const bool finished = m_entry.stage == JournalStage::Complete || m_entry.stage == JournalStage::Cleared;
    if (!enabled) {
        // The next run tells that the terminal may still be disabled.
        saveStage(m_entry.stage);
        return;
    }
    if (wrote && !finished) {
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
