#include "collect/RecordSink.h"

#include "collect/CommandHost.h"
#include "collect/RecordLine.h"

#include <cstring>
#include <exception>
#include <string>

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
    std::string longLine;
    const char* text = buf;
    const std::size_t n = line.size() + 2;
    if (line.size() <= MaxRecordLine) {
        std::memcpy(buf, line.data(), line.size());
        buf[line.size()] = '\r';
        buf[line.size() + 1] = '\n';
    } else {
        longLine.reserve(n);
        longLine.append(line).append("\r\n");
        text = longLine.data();
    }
    m_data.append(text, n);
    m_backup.append(text, n);
    m_host.logLine(line);
}

void RecordSink::Close(bool durable) {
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
    m_data.abandon();
    m_backup.abandon();
}

} // namespace yoklama
