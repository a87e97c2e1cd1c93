#include "collect/RecordSink.h"

#include "collect/CommandHost.h"
#include "collect/RecordLine.h"

#include <exception>

namespace yoklama {

void RecordSink::Open() {
    m_data.open(m_host.dataFolder() + m_host.dataFileName());
    try {
        m_backup.open(m_host.backupFolder() + m_host.backupFileName());
    } catch (...) {
        Abandon();
        throw;
    }
}

void RecordSink::Write(std::string_view line) {
    char buf[MaxRecordLine + 2];
    const char* text = line.data();
    std::size_t n = line.size();
    if (n <= MaxRecordLine) {
        std::memcpy(buf, line.data(), n);
        buf[n] = '\r';
        buf[n + 1] = '\n';
        m_data.write(buf, n + 2);
        m_backup.write(buf, n + 2);
    } else {
        m_data.write(text, n);
        m_data.write("\r\n", 2);
        m_backup.write(text, n);
        m_backup.write("\r\n", 2);
    }
    m_host.logLine(line);
}

void RecordSink::Close(bool durable) {
    // The backup file is closed (and written) even when the data file fails.
    std::exception_ptr first;
    try {
        m_data.close(durable);
    } catch (...) {
        first = std::current_exception();
    }
    try {
        m_backup.close(durable);
    } catch (...) {
        if (!first)
            first = std::current_exception();
    }
    if (first)
        std::rethrow_exception(first);
}

void RecordSink::Abandon() {
    // What was accepted before a failure still goes out; nothing here raises.
    try {
        m_data.close();
    } catch (...) {
    }
    try {
        m_backup.close();
    } catch (...) {
    }
}

} // namespace yoklama
