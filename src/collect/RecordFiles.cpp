/*
 * Lets several terminals share one data file, one backup file and one rejected-records file by
 * counting users: the first attach opens, the last detach or abandon closes. The pair and the
 * rejected file have a counter and a remembered failure each, under one mutex. A terminal
 * attaches, writes lines, then leaves by exactly one detach or abandon; a second one would take
 * away another terminal's hold. A remembered failure outlasts closing and reopening, as attaching
 * does not clear it.
 */
#include "collect/RecordFiles.h"

#include "platform/Errors.h"
#include "qtpath/QtPath.h"

#include <utility>

namespace yoklama {

RecordFiles::RecordFiles(TerminalRun& host) : m_sink(host, RecordSink::OwnFiles{}) {}

// Takes no lock and looks at neither counter, so the terminals' threads must be done with this
// object before it goes.
RecordFiles::~RecordFiles() {
    m_sink.abandon();
    m_rejected.abandon();
}

void RecordFiles::refuse(const std::string& first) const {
    // Lines after a refused one would make the two files differ, or stand
    // behind a line that is missing: none is written, and no terminal that
    // wrote nothing since is taken for whole.
    throw IoError("kayıt dosyaları bu çalışmada bir satırı alamadı (" + first +
                  "); iki dosya aynı kalsın diye bu çalışmada başka satır yazılmadı");
}

std::string RecordFiles::attach() {
    std::lock_guard lock(m_mutex);
    if (m_users == 0) {
        // The count rises after Open has succeeded, so an open that throws leaves it at zero and
        // the next terminal tries again.
        m_sink.Open();
        m_dataLines = 0;
        m_backupLines = 0;
        ++m_users;
        return m_sink.repairNote();
    }
    ++m_users;
    return {};
}

void RecordFiles::detach(bool durable) {
    std::lock_guard lock(m_mutex);
    if (m_users <= 0)
        return;
    try {
        // The count falls before Close or a sync can throw, which keeps the promise that the
        // terminal is detached all the same.
        if (--m_users == 0) {
            m_sink.Close(durable);
            return;
        }
        if (!durable)
            return;
        m_sink.dataFile().sync();
        m_sink.backupFile().sync();
    } catch (const IoError& e) {
        // What the system could not put on disk may be any terminal's lines.
        if (m_failure.empty())
            m_failure = e.what();
        throw;
    }
}

void RecordFiles::abandon() noexcept {
    std::lock_guard lock(m_mutex);
    if (m_users <= 0)
        return;
    if (--m_users == 0)
        m_sink.abandon();
}

// Sizes and line counts are taken under one lock, so no line of another thread falls between them.
// The line counts stay after the last terminal leaves, until the next open sets them to zero.
RecordSink::Place RecordFiles::place() const {
    std::lock_guard lock(m_mutex);
    RecordSink::Place p;
    if (m_users > 0) {
        p.dataSize = const_cast<RecordSink&>(m_sink).dataFile().size();
        p.backupSize = const_cast<RecordSink&>(m_sink).backupFile().size();
    }
    p.dataLines = m_dataLines;
    p.backupLines = m_backupLines;
    return p;
}

// If the data file refuses, dataTook stays false and neither count moves. If the backup file
// refuses, dataTook is true and m_dataLines stays one ahead, since m_failure then stops later
// lines.
void RecordFiles::write(const char* whole, std::size_t n, bool& dataTook) {
    dataTook = false;
    std::lock_guard lock(m_mutex);
    if (!m_failure.empty())
        refuse(m_failure);
    try {
        m_sink.dataFile().append(whole, n);
    } catch (const IoError& e) {
        m_failure = e.what();
        throw;
    }
    dataTook = true;
    ++m_dataLines;
    try {
        m_sink.backupFile().append(whole, n);
    } catch (const IoError& e) {
        m_failure = e.what();
        throw;
    }
    ++m_backupLines;
}

std::string RecordFiles::readAt(bool backup, std::int64_t offset, std::size_t n) {
    std::lock_guard lock(m_mutex);
    return (backup ? m_sink.backupFile() : m_sink.dataFile()).readAt(offset, n);
}

bool RecordFiles::readable(bool backup) const {
    std::lock_guard lock(m_mutex);
    auto& sink = const_cast<RecordSink&>(m_sink);
    return (backup ? sink.backupFile() : sink.dataFile()).readable();
}

const std::filesystem::path& RecordFiles::dataPath() const {
    return const_cast<RecordSink&>(m_sink).dataFile().path();
}

const std::filesystem::path& RecordFiles::backupPath() const {
    return const_cast<RecordSink&>(m_sink).backupFile().path();
}

// While a terminal holds the file, another path is refused; after the last one has left, a new
// path may be opened.
std::int64_t RecordFiles::attachRejected(const QString& path) {
    std::lock_guard lock(m_mutex);
    if (m_rejectedUsers == 0) {
        m_rejected.open(toPath(path));
        m_rejectedPath = path;
    } else if (path != m_rejectedPath) {
        throw IoError(path.toStdString() + " açılamadı: bu çalışma reddedilen kayıtları " +
                      m_rejectedPath.toStdString() + " dosyasına yazıyor");
    }
    ++m_rejectedUsers;
    return m_rejected.size();
}

// Has its own failure text, so a rejected-records file that fails does not stop the data and
// backup files, nor they it.
void RecordFiles::writeRejected(const char* whole, std::size_t n) {
    std::lock_guard lock(m_mutex);
    if (!m_rejectedFailure.empty())
        refuse(m_rejectedFailure);
    try {
        m_rejected.append(whole, n);
    } catch (const IoError& e) {
        m_rejectedFailure = e.what();
        throw;
    }
}

std::int64_t RecordFiles::rejectedSize() const {
    std::lock_guard lock(m_mutex);
    // -1 says that no terminal holds the file, which 0, an open but empty file, does not.
    return m_rejectedUsers > 0 ? m_rejected.size() : -1;
}

void RecordFiles::detachRejected(bool durable) {
    std::lock_guard lock(m_mutex);
    if (m_rejectedUsers <= 0)
        return;
    --m_rejectedUsers;
    try {
        if (durable)
            m_rejected.sync();
        if (m_rejectedUsers == 0)
            m_rejected.close();
    } catch (const IoError& e) {
        if (m_rejectedFailure.empty())
            m_rejectedFailure = e.what();
        // After a failed sync or close the last user is already counted out, so the file is given
        // up here and the next attachRejected can open it anew.
        if (m_rejectedUsers == 0)
            m_rejected.abandon();
        throw;
    }
}

void RecordFiles::abandonRejected() noexcept {
    std::lock_guard lock(m_mutex);
    if (m_rejectedUsers <= 0)
        return;
    if (--m_rejectedUsers == 0)
        m_rejected.abandon();
}

} // namespace yoklama
