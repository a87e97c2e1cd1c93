#include "platform/SharedFile.h"

#include "platform/Errors.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace yoklama::platform {

SharedAppendFile::~SharedAppendFile() {
    abandon();
}

void SharedAppendFile::fail(const char* action, int err) {
    throw IoError(QStringLiteral("%1 %2: %3")
                      .arg(m_path, QString::fromUtf8(action), QString::fromLocal8Bit(std::strerror(err)))
                      .toStdString());
}

void SharedAppendFile::open(const QString& path) {
    abandon();
    m_path = path;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        fail("açılamadı", errno);
    // The exclusive lock stands for the write-sharing denial: a second writer,
    // our own backup open of the same file included, fails here.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        fail("açılamadı (dosya başka bir yazıcı tarafından kullanılıyor)", e);
    }
    m_fd = fd;
    m_used = 0;
}

void SharedAppendFile::writeAll(const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(m_fd, data, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            fail("yazılamadı", errno);
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
}

void SharedAppendFile::flushAndWrite(const char* data, std::size_t n) {
    flush(false);
    if (n >= BufferSize) {
        writeAll(data, n);
        return;
    }
    std::memcpy(m_buf.get(), data, n);
    m_used = n;
}

void SharedAppendFile::flush(bool sync) {
    if (m_fd < 0)
        return;
    const std::size_t n = m_used;
    m_used = 0;
    writeAll(m_buf.get(), n);
    if (sync && ::fdatasync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
        fail("diske yazılamadı", errno);
}

void SharedAppendFile::close(bool durable) {
    if (m_fd < 0)
        return;
    try {
        flush(durable);
    } catch (...) {
        abandon();
        throw;
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        fail("kapatılamadı", errno);
}

void SharedAppendFile::abandon() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_used = 0;
}

} // namespace yoklama::platform
