#include "collect/RecordSink.h"

#include "collect/CommandHost.h"
#include "collect/RecordLine.h"
#include "platform/Errors.h"

#include <QFileInfo>

#include <cstring>
#include <exception>
#include <string>

namespace yoklama {

void RecordSink::Open() {
    const QString data = m_host.dataFolder() + m_host.dataFileName();
    const QString backup = m_host.backupFolder() + m_host.backupFileName();
    m_data.open(data);
    try {
        m_backup.open(backup);
    } catch (const IoError&) {
        Abandon();
        // The lock says only that a writer holds the file; say which one.
        const QString same = QFileInfo(data).canonicalFilePath();
        if (!same.isEmpty() && same == QFileInfo(backup).canonicalFilePath())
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
