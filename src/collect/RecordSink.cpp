#include "collect/RecordSink.h"

#include "collect/RecordFiles.h"
#include "collect/RecordLine.h"
#include "collect/RecordTails.h"
#include "collect/StepRecorder.h"
#include "host/TerminalRun.h"
#include "platform/Errors.h"
#include "qtpath/QtPath.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace yoklama {

namespace {

// What a block may gather before it is handed over: a few dozen pages, so that
// a block costs two system calls and the log panel follows closely.
constexpr std::size_t BlockBytes = 256u << 10;

// What a block may come to: it is handed over once it holds BlockBytes, so the
// line that took it there may run over by one line.
constexpr std::size_t LongestBlock = BlockBytes + LongestRepairedLine;

// Enough of each file's end to see its last lines: when they agree, which
// they do unless a run was cut short, nothing more is read.
constexpr std::size_t GlanceBytes = 4u << 10;

// Enough of each file's end to find the lines both share before a block one of
// them lacks: the block, the unfinished line after it and the shared lines
// before it.
constexpr std::size_t CompareBytes = LongestBlock + 3 * LongestRepairedLine;

using FileRole = std::pair<platform::SharedAppendFile*, const char*>;

// An unfinished line as the operator reads it in a note: its first bytes, and
// no control character.
std::string shown(std::string_view bytes) {
    constexpr std::size_t Most = 40;
    std::string out;
    for (const char c : bytes.substr(0, Most))
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    if (bytes.size() > Most)
        out += "...";
    return "'" + out + "'";
}

// The unfinished line at the end of a tail: what follows its last line end.
std::string_view unfinished(std::string_view tail) {
    const std::size_t nl = tail.rfind('\n');
    return nl == std::string_view::npos ? tail : tail.substr(nl + 1);
}

// Whether two ends show files that agree: of the same size, both ending with
// a line end after the same last line (or both empty). Files of different
// sizes with the same last line can be one equal punch apart.
bool agree(std::string_view a, std::int64_t aSize, std::string_view b, std::int64_t bSize) {
    if (aSize != bSize)
        return false;
    if (a.empty() || b.empty())
        return a.empty() && b.empty();
    if (a.back() != '\n' || b.back() != '\n')
        return false;
    const auto lastLine = [](std::string_view t, std::int64_t size) -> std::optional<std::string_view> {
        const std::size_t nl = t.size() < 2 ? std::string_view::npos : t.rfind('\n', t.size() - 2);
        if (nl != std::string_view::npos)
            return t.substr(nl + 1);
        if (static_cast<std::int64_t>(t.size()) == size)
            return t;
        return std::nullopt;
    };
    const auto la = lastLine(a, aSize);
    const auto lb = lastLine(b, bSize);
    return la && lb && *la == *lb;
}

} // namespace

std::string RecordSink::refusal(const TerminalRun& host) {
    const std::pair<QString, const char*> files[] = {
        {host.dataFolder() + host.dataFileName(), "veri dosyası"},
        {host.backupFolder() + host.backupFileName(), "yedek dosyası"},
    };
    for (const auto& [path, role] : files) {
        if (path.isEmpty())
            continue;
        if (const std::string why = platform::SharedAppendFile::refusal(toPath(path)); !why.empty())
            return std::string(role) + " " + path.toStdString() + ": " + why;
        // A folder that is not there takes no file: every terminal would be
        // connected, taken out of operation and counted for nothing.
        const std::filesystem::path folder = toPath(path).parent_path();
        std::error_code ec;
        if (!folder.empty() && !std::filesystem::is_directory(folder, ec) &&
            !std::filesystem::exists(folder, ec))
            return std::string(role) + " " + path.toStdString() + ": klasörü " + pathText(folder) + " yok";
    }
    return {};
}

RecordSink::RecordSink(TerminalRun& host) : m_host(host), m_shared(host.recordFiles()) {}

bool RecordSink::isOpen() const {
    return m_shared ? m_attached : m_data.isOpen();
}

RecordSink::Place RecordSink::place() const {
    if (m_shared)
        return m_shared->place();
    return {m_data.size(), m_backup.size(), static_cast<std::int64_t>(m_dataLines),
            static_cast<std::int64_t>(m_backupLines)};
}

std::string RecordSink::readAt(bool backup, std::int64_t offset, std::size_t n) {
    if (m_shared)
        return m_shared->readAt(backup, offset, n);
    return (backup ? m_backup : m_data).readAt(offset, n);
}

bool RecordSink::readable(bool backup) const {
    return m_shared ? m_shared->readable(backup) : (backup ? m_backup : m_data).readable();
}

std::filesystem::path RecordSink::dataPath() const {
    return m_shared ? m_shared->dataPath() : m_data.path();
}

std::filesystem::path RecordSink::backupPath() const {
    return m_shared ? m_shared->backupPath() : m_backup.path();
}

void RecordSink::Open() {
    if (m_shared) {
        abandon();
        m_dataLines = 0;
        m_backupLines = 0;
        m_repairNote = m_shared->attach();
        m_attached = true;
        return;
    }
    m_pending.clear();
    m_pendingEnds.clear();
    m_dataLines = 0;
    m_backupLines = 0;
    m_repairNote.clear();
    const QString data = m_host.dataFolder() + m_host.dataFileName();
    const QString backup = m_host.backupFolder() + m_host.backupFileName();
    // An unfinished last line is judged only once both files are ours: the
    // other file tells whether it is a line of ours cut short.
    using LastLine = platform::SharedAppendFile::LastLine;
    m_data.open(toPath(data), LastLine::Keep);
    try {
        m_backup.open(toPath(backup), LastLine::Keep);
    } catch (const IoError&) {
        abandon();
        // The lock says only that a writer holds the file; say which one. The
        // same file by another name (a link) is the same file.
        std::error_code ec;
        if (std::filesystem::equivalent(toPath(data), toPath(backup), ec))
            throw IoError(QStringLiteral("%1 açılamadı: yedek dosyası veri dosyasının kendisi")
                              .arg(backup)
                              .toStdString());
        throw;
    } catch (...) {
        abandon();
        throw;
    }
    try {
        repairTails();
    } catch (...) {
        abandon();
        throw;
    }
}

void RecordSink::repairTails() {
    const FileRole files[] = {{&m_data, "veri dosyası"}, {&m_backup, "yedek dosyası"}};
    const auto note = [this](const FileRole& f, const std::string& text) {
        addNote(m_repairNote, std::string(f.second) + " " + pathText(f.first->path()) + ": " + text);
    };
    if (!m_data.readable() || !m_backup.readable()) {
        // A file we may only write is taken as it is, and without it nothing
        // tells whose the other file's unfinished line is.
        for (const FileRole& f : files)
            if (f.first->readable() && f.first->endLastLine())
                note(f, "son satırı yarımdı; satır sonu eklendi");
        return;
    }
    std::string tails[2];
    for (int i = 0; i < 2; ++i) {
        tails[i] = files[i].first->readTail(GlanceBytes);
        // A line cut between its CR and its LF is whole but for the LF.
        if (!tails[i].empty() && tails[i].back() == '\r') {
            files[i].first->append("\n", 1);
            tails[i] += '\n';
            note(files[i], "son satırının satır sonu tamamlandı");
        }
    }
    if (agree(tails[0], m_data.size(), tails[1], m_backup.size()))
        return;
    for (int i = 0; i < 2; ++i)
        if (static_cast<std::int64_t>(tails[i].size()) < files[i].first->size())
            tails[i] = files[i].first->readTail(CompareBytes);

    const TailRepair plan =
        planTailRepair({tails[0], m_data.size(), m_data.createdByOpen()},
                       {tails[1], m_backup.size(), m_backup.createdByOpen()}, LongestBlock);
    const TailFix* fixes[] = {&plan.data, &plan.backup};
    for (int i = 0; i < 2; ++i) {
        if (fixes[i]->cutTo < 0)
            continue;
        files[i].first->cutTo(fixes[i]->cutTo);
        note(files[i],
             "yarım kalan son satırı " + shown(fixes[i]->cut) + " hiçbir dosyada tam olmadığı için kesildi");
    }
    for (int i = 0; i < 2; ++i) {
        const TailFix& fix = *fixes[i];
        if (fix.append.empty())
            continue;
        const char* from = i == 0 ? "yedek dosyasından" : "veri dosyasından";
        try {
            files[i].first->append(fix.append.data(), fix.append.size());
        } catch (const IoError& e) {
            throw IoError(std::string(e.what()) + " (önceki bir yazımdan eksik kalan satırlar " + from +
                          " eklenirken)");
        }
        std::size_t lines = static_cast<std::size_t>(std::count(fix.append.begin(), fix.append.end(), '\n'));
        std::string text;
        if (fix.completes) {
            text = std::string("yarım kalan son satırı ") + from + " tamamlandı";
            if (--lines > 0)
                text += " ve " + std::to_string(lines) + " satır daha eklendi";
        } else {
            text = std::string("eksik ") + std::to_string(lines) + " satır " + from + " eklendi";
        }
        note(files[i], text);
    }
    // An unfinished line that neither file shows to be ours keeps the old
    // rule: it gets its line end, so that nothing appended runs on from it.
    for (int i = 0; i < 2; ++i) {
        if (fixes[i]->changes())
            continue;
        const std::string_view rest = unfinished(tails[i]);
        if (files[i].first->endLastLine())
            note(files[i], "son satırı " + shown(rest) +
                               " yarımdı ve diğer kayıt dosyasında karşılığı yok; satır sonu eklendi");
    }
}

std::string RecordSink::lineCounts() const {
    return "veri dosyasında " + std::to_string(m_dataLines) + ", yedekte " + std::to_string(m_backupLines) +
           " satır";
}

void RecordSink::Write(std::string_view line) {
    // The line and its CR LF go to each file in one write, from the stack: no
    // record line is longer than MaxRecordLine.
    char buf[MaxRecordLine + 2];
    std::string longer;
    const char* whole = buf;
    if (line.size() <= MaxRecordLine) {
        std::memcpy(buf, line.data(), line.size());
        std::memcpy(buf + line.size(), "\r\n", 2);
    } else {
        longer.append(line).append("\r\n");
        whole = longer.data();
    }
    if (m_shared) {
        bool dataTook = false;
        try {
            m_shared->write(whole, line.size() + 2, dataTook);
        } catch (const IoError& e) {
            if (!dataTook)
                throw;
            ++m_dataLines;
            throw IoError(std::string(e.what()) + "; " + lineCounts());
        }
        ++m_dataLines;
        ++m_backupLines;
        m_host.logLine(line);
        return;
    }
    m_data.append(whole, line.size() + 2);
    ++m_dataLines;
    try {
        m_backup.append(whole, line.size() + 2);
    } catch (const IoError& e) {
        // The data file keeps the line: the terminal may count the record as
        // delivered already, and then this is its only copy. The counts say
        // which file holds what.
        throw IoError(std::string(e.what()) + "; " + lineCounts());
    }
    ++m_backupLines;
    m_host.logLine(line);
}

void RecordSink::writeBuffered(std::string_view line) {
    m_pending.append(line).append("\r\n");
    m_pendingEnds.push_back(m_pending.size());
    if (m_pending.size() >= BlockBytes)
        flush();
}

void RecordSink::flush() {
    if (m_pending.empty())
        return;
    struct Drop {
        RecordSink& s;
        ~Drop() {
            s.m_pending.clear();
            s.m_pendingEnds.clear();
        }
    } drop{*this};
    m_data.append(m_pending.data(), m_pending.size());
    m_dataLines += m_pendingEnds.size();
    try {
        m_backup.append(m_pending.data(), m_pending.size());
    } catch (const IoError& e) {
        // The data file keeps only what the backup file keeps too.
        if (!m_data.withdraw(m_pending.size()))
            throw IoError(std::string(e.what()) + "; " + pathText(m_data.path()) +
                          " dosyasında yedekte olmayan satırlar kaldı (" + lineCounts() + ")");
        m_dataLines -= m_pendingEnds.size();
        throw;
    }
    m_backupLines += m_pendingEnds.size();
    std::size_t start = 0;
    for (const std::size_t end : m_pendingEnds) {
        m_host.logLine(std::string_view(m_pending).substr(start, end - 2 - start));
        start = end;
    }
}

void RecordSink::Close(bool durable) {
    if (m_shared) {
        if (!std::exchange(m_attached, false))
            return;
        m_shared->detach(durable);
        return;
    }
    try {
        flush();
    } catch (...) {
        abandon();
        throw;
    }
    // Both files are synced and closed even when the first one fails.
    std::exception_ptr first;
    for (platform::SharedAppendFile* f : {&m_data, &m_backup}) {
        try {
            if (durable)
                f->sync();
            f->close();
        } catch (...) {
            f->abandon();
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

void RecordSink::abandon() {
    if (m_shared && std::exchange(m_attached, false))
        m_shared->abandon();
    m_pending.clear();
    m_pendingEnds.clear();
    m_data.abandon();
    m_backup.abandon();
}

} // namespace yoklama
