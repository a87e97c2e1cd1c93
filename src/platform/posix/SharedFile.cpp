#include "platform/SharedFile.h"

#include "platform/Errors.h"
#include "platform/posix/FileKind.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yoklama::platform {

struct SharedAppendFile::Impl {
    int fd = -1;
    bool regular = false;
    bool created = false; // the folder entry is still to be synced
};

SharedAppendFile::SharedAppendFile() : m_impl(std::make_unique<Impl>()) {}

SharedAppendFile::~SharedAppendFile() {
    abandon();
}

bool SharedAppendFile::isOpen() const {
    return m_impl->fd >= 0;
}

void SharedAppendFile::fail(const char* action, int err) {
    throw IoError(m_path.string() + " " + action + ": " + std::strerror(err));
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

std::string notAFileText(mode_t mode) {
    const char* why = notRegularFileReason(mode);
    return why != nullptr ? why : std::string();
}

} // namespace

std::string SharedAppendFile::refusal(const std::filesystem::path& path) {
    struct stat st {};
    // A path that cannot be looked at (missing, a folder missing in it, no
    // permission) is left to open, which says why.
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    return notAFileText(st.st_mode);
}

void SharedAppendFile::openFile() {
    m_impl->created = false;
    const char* name = m_path.c_str();
    // O_NONBLOCK: opening a FIFO without a reader must not hang the run.
    // Reading is asked for too, to find an unfinished last line; a file we
    // may only write is taken as it is.
    int flags = O_RDWR | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(name, flags);
    if (fd < 0 && errno == EACCES) {
        flags = (flags & ~O_RDWR) | O_WRONLY;
        fd = ::open(name, flags);
    }
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(name, flags | O_CREAT | O_EXCL, 0666);
        if (fd >= 0)
            m_impl->created = m_createdNow = true;
        else if (errno == EEXIST) // someone created it in between
            fd = ::open(name, flags);
    }
    const auto notAFile = [this](const std::string& why) {
        return IoError(m_path.string() + " açılamadı: " + why);
    };
    if (fd < 0 && errno == ENXIO) { // a FIFO or device with nobody at the other end
        struct stat st {};
        throw notAFile(::stat(name, &st) == 0 ? notAFileText(st.st_mode) : "normal bir dosya değil");
    }
    if (fd < 0)
        fail("açılamadı", errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        fail("açılamadı", e);
    }
    // Only a regular file keeps what is appended: /dev/null swallows every
    // line (and the terminal would then be cleared of them), other devices
    // refuse them or cannot be cut back to a whole line.
    m_impl->regular = S_ISREG(st.st_mode);
    if (!m_impl->regular) {
        ::close(fd);
        throw notAFile(notAFileText(st.st_mode));
    }
    // O_NONBLOCK was for the open alone: from here on the writes block as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The exclusive lock stands for the write-sharing denial: a second writer,
    // our own backup open of the same file included, fails here.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        fail("açılamadı (dosya başka bir yazıcı tarafından kullanılıyor)", e);
    }
    m_impl->fd = fd;
    m_readable = (flags & O_RDWR) != 0;
    m_size = static_cast<std::int64_t>(st.st_size);
}

std::string SharedAppendFile::readTail(std::size_t n) {
    const std::int64_t want = std::min<std::int64_t>(m_size, static_cast<std::int64_t>(n));
    std::string out = readAt(m_size - want, static_cast<std::size_t>(want));
    if (static_cast<std::int64_t>(out.size()) < want) // cut shorter by someone else meanwhile
        fail("okunamadı", EIO);
    return out;
}

std::string SharedAppendFile::readAt(std::int64_t offset, std::size_t n) {
    const std::int64_t want = std::clamp<std::int64_t>(m_size - offset, 0, static_cast<std::int64_t>(n));
    std::string out(static_cast<std::size_t>(want), '\0');
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t r =
            ::pread(m_impl->fd, out.data() + got, out.size() - got, offset + static_cast<std::int64_t>(got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            fail("okunamadı", errno);
        if (r == 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    out.resize(got);
    return out;
}

void SharedAppendFile::cutTo(std::int64_t length) {
    if (length < 0 || length > m_size)
        fail("kısaltılamadı", EINVAL);
    if (::ftruncate(m_impl->fd, length) != 0)
        fail("kısaltılamadı", errno);
    m_size = length;
}

void SharedAppendFile::cutBack() {
    if (m_impl->regular)
        (void)::ftruncate(m_impl->fd, m_size);
}

void SharedAppendFile::append(const char* data, std::size_t n) {
    const int err = writeAll(m_impl->fd, data, n);
    if (err != 0) {
        cutBack();
        fail("yazılamadı", err);
    }
    m_size += static_cast<std::int64_t>(n);
}

bool SharedAppendFile::withdraw(std::size_t n) noexcept {
    if (m_impl->fd < 0 || !m_impl->regular || static_cast<std::int64_t>(n) > m_size)
        return false;
    if (::ftruncate(m_impl->fd, m_size - static_cast<std::int64_t>(n)) != 0)
        return false;
    m_size -= static_cast<std::int64_t>(n);
    return true;
}

void SharedAppendFile::sync() {
    if (m_impl->fd < 0 || !m_impl->regular)
        return;
    if (::fdatasync(m_impl->fd) != 0 && errno != EINVAL && errno != EROFS)
        fail("diske yazılamadı", errno);
    if (!m_impl->created)
        return;
    // A file created in this run is only found after a power cut if its folder
    // entry reached the disk too.
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(m_path, ec).parent_path();
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        fail("klasörü diske yazılamadı", errno);
    const int rc = ::fsync(dfd);
    const int e = errno;
    ::close(dfd);
    if (rc != 0 && e != EINVAL && e != EROFS)
        fail("klasörü diske yazılamadı", e);
    m_impl->created = false;
}

void SharedAppendFile::close() {
    if (m_impl->fd < 0)
        return;
    const int fd = m_impl->fd;
    m_impl->fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        fail("kapatılamadı", errno);
}

void SharedAppendFile::abandon() {
    if (m_impl->fd >= 0) {
        ::close(m_impl->fd);
        m_impl->fd = -1;
    }
}

} // namespace yoklama::platform
