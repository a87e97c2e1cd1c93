#include "collect/RecordSink.h"

#include "collect/CommandHost.h"
#include "collect/RecordLine.h"
#include "platform/Errors.h"
#include "seam/QtPath.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

namespace yoklama {

namespace {

// What a block may gather before it is handed over: a few dozen pages, so that
// a block costs two system calls and the log panel follows closely.
constexpr std::size_t BlockBytes = 256u << 10;

} // namespace

void RecordSink::Open() {
    m_pending.clear();
    m_pendingEnds.clear();
    m_written = 0;
    const QString data = m_host.dataFolder() + m_host.dataFileName();
    const QString backup = m_host.backupFolder() + m_host.backupFileName();
    m_data.open(toPath(data));
    try {
        m_backup.open(toPath(backup));
    } catch (const IoError&) {
        Abandon();
        // The lock says only that a writer holds the file; say which one. The
        // same file by another name (a link) is the same file.
        std::error_code ec;
        if (std::filesystem::equivalent(toPath(data), toPath(backup), ec))
            throw IoError(QStringLiteral("%1 açılamadı: yedek dosyası veri dosyasının kendisi")
                              .arg(backup)
                              .toStdString());
        throw;
    } catch (...) {
        Abandon();
        throw;
    }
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
    m_data.append(whole, line.size() + 2);
    m_backup.append(whole, line.size() + 2);
    ++m_written;
    m_host.logLine(line);
}

void RecordSink::WriteBuffered(std::string_view line) {
    m_pending.append(line).append("\r\n");
    m_pendingEnds.push_back(m_pending.size());
    if (m_pending.size() >= BlockBytes)
        Flush();
}

void RecordSink::Flush() {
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
    try {
        m_backup.append(m_pending.data(), m_pending.size());
    } catch (const IoError& e) {
        // The data file keeps only what the backup file keeps too.
        if (!m_data.withdraw(m_pending.size()))
            throw IoError(std::string(e.what()) + "; " + m_data.path().string() +
                          " dosyasında yedekte olmayan satırlar kaldı");
        throw;
    }
    std::size_t start = 0;
    for (const std::size_t end : m_pendingEnds) {
        m_host.logLine(std::string_view(m_pending).substr(start, end - 2 - start));
        start = end;
    }
    m_written += m_pendingEnds.size();
}

void RecordSink::Close(bool durable) {
    try {
        Flush();
    } catch (...) {
        Abandon();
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

void RecordSink::Abandon() {
    m_pending.clear();
    m_pendingEnds.clear();
    m_data.abandon();
    m_backup.abandon();
}

} // namespace yoklama
