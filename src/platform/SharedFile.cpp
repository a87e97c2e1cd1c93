#include "platform/SharedFile.h"

#include "platform/Errors.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

namespace {

// Writes everything or reports the error; a short write is followed by another
// that either takes the rest or tells why it cannot.
int writeAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (w == 0)
            return EIO;
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return 0;
}

} // namespace

void SharedAppendFile::open(const QString& path) {
    abandon();
    m_path = path;
    m_created = false;
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO without a reader must not hang the run.
    // Reading is asked for too, to find an unfinished last line; a file we
    // may only write is taken as it is.
    int flags = O_RDWR | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(name.constData(), flags);
    if (fd < 0 && errno == EACCES) {
        flags = (flags & ~O_RDWR) | O_WRONLY;
        fd = ::open(name.constData(), flags);
    }
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(name.constData(), flags | O_CREAT | O_EXCL, 0666);
        if (fd >= 0)
            m_created = true;
        else if (errno == EEXIST) // someone created it in between
            fd = ::open(name.constData(), flags);
    }
    if (fd < 0 && errno == ENXIO) // a FIFO or device with nobody at the other end
        throw IoError(QStringLiteral("%1 açılamadı: normal bir dosya değil").arg(m_path).toStdString());
    if (fd < 0)
        fail("açılamadı", errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        fail("açılamadı", e);
    }
    m_regular = S_ISREG(st.st_mode);
    if (!m_regular && !S_ISCHR(st.st_mode)) {
        ::close(fd);
        throw IoError(QStringLiteral("%1 açılamadı: normal bir dosya değil").arg(m_path).toStdString());
    }
    // Lines go out one by one and must not be refused for want of room in a
    // device's queue: from here on the writes block as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The exclusive lock stands for the write-sharing denial: a second writer,
    // our own backup open of the same file included, fails here.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        fail("açılamadı (dosya başka bir yazıcı tarafından kullanılıyor)", e);
    }
    m_fd = fd;
    m_size = m_regular ? static_cast<std::int64_t>(st.st_size) : 0;
    if (m_size > 0 && (flags & O_RDWR) != 0) {
        // A last line without its line end would swallow our first line.
        char last = '\n';
        if (::pread(fd, &last, 1, m_size - 1) != 1) {
            const int e = errno;
            abandon();
            fail("okunamadı", e);
        }
        if (last == '\r')
            append("\n", 1);
        else if (last != '\n')
            append("\r\n", 2);
    }
}

void SharedAppendFile::cutBack() {
    if (m_regular)
        (void)::ftruncate(m_fd, m_size);
}

void SharedAppendFile::append(const char* data, std::size_t n) {
    const int err = writeAll(m_fd, data, n);
    if (err != 0) {
        cutBack();
        fail("yazılamadı", err);
    }
    m_size += static_cast<std::int64_t>(n);
}

void SharedAppendFile::sync() {
    if (m_fd < 0 || !m_regular)
        return;
    if (::fdatasync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
        fail("diske yazılamadı", errno);
    if (!m_created)
        return;
    // A file created in this run is only found after a power cut if its folder
    // entry reached the disk too.
    const QByteArray folder = QFile::encodeName(QFileInfo(m_path).absolutePath());
    const int dfd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        fail("klasörü diske yazılamadı", errno);
    const int rc = ::fsync(dfd);
    const int e = errno;
    ::close(dfd);
    if (rc != 0 && e != EINVAL && e != EROFS)
        fail("klasörü diske yazılamadı", e);
    m_created = false;
}

void SharedAppendFile::close() {
    if (m_fd < 0)
        return;
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        fail("kapatılamadı", errno);
}

void SharedAppendFile::abandon() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace yoklama::platform
