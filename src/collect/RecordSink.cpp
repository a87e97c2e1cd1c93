#include "collect/RecordSink.h"

#include "collect/CommandHost.h"
#include "collect/RecordLine.h"
#include "platform/Errors.h"
#include "seam/QtPath.h"

#include <QFileInfo>

#include <cstring>
#include <exception>
#include <string>

namespace yoklama {

void RecordSink::Open() {
    const QString data = m_host.dataFolder() + m_host.dataFileName();
    const QString backup = m_host.backupFolder() + m_host.backupFileName();
    m_data.open(toPath(data));
    try {
        m_backup.open(toPath(backup));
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
