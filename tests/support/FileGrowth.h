#pragma once

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace yoklama::test {

// Blocks until the file holds at least the given number of bytes, woken by the
// system each time a file in its folder is written; returns false when the
// process that writes it ends first. No sleeping and no fixed pace: the wait
// follows the writer, however loaded the machine is.
inline bool waitUntilFileHolds(const QString& path, qint64 bytes, QProcess& writer) {
    const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0)
        return false;
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const bool watching = ::inotify_add_watch(fd, folder.constData(), IN_MODIFY | IN_CREATE) >= 0;
    bool reached = false;
    while (watching) {
        if (QFileInfo(path).size() >= bytes) {
            reached = true;
            break;
        }
        // Without an event loop only a wait notices that the writer ended.
        if (writer.state() != QProcess::Running || writer.waitForFinished(0))
            break;
        // The timeout only lets a writer that ended without writing be noticed.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) > 0) {
            char events[4096];
            while (::read(fd, events, sizeof events) > 0) {
            }
        }
    }
    ::close(fd);
    return reached;
}

} // namespace yoklama::test
