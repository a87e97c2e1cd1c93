#include "platform/LockedFile.h"

#include "platform/Errors.h"
#include "platform/posix/FileKind.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace yoklama::platform {

struct LockedFile::Impl {
    int fd = -1;
};

LockedFile::LockedFile() : m_impl(std::make_unique<Impl>()) {}

LockedFile::~LockedFile() {
    close();
}

bool LockedFile::isOpen() const {
    return m_impl->fd >= 0;
}

void LockedFile::fail(const char* action, int err) {
    throw IoError(m_path.string() + " " + action + ": " + std::strerror(err));
}

void LockedFile::open(const std::filesystem::path& path, bool create, int waitMs) {
    close();
    m_path = path;
    m_created = false;
    // What is there and is no file is told as such, as of the record files; a
    // FIFO or a device is not opened to be looked at (it might wait for a
    // peer, or be a terminal's line).
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw IoError(m_path.string() + " açılamadı: " + notRegularFileReason(st.st_mode));
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT && create) {
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_CREAT | O_EXCL, 0644);
        m_created = fd >= 0;
        if (fd < 0 && errno == EEXIST)
            fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    }
    if (fd < 0)
        fail("açılamadı", errno);
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        fail("açılamadı", err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw IoError(m_path.string() + " açılamadı: " + notRegularFileReason(st.st_mode));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Another process holds it only for the few writes of one update.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EINTR)
            continue;
        if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= until) {
            ::close(fd);
            fail("kilitlenemedi", err);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_impl->fd = fd;
}

std::int64_t LockedFile::size() const {
    struct stat st {};
    if (m_impl->fd < 0 || ::fstat(m_impl->fd, &st) != 0)
        return 0;
    return st.st_size;
}

std::string LockedFile::readAt(std::int64_t offset, std::size_t n) {
    std::string out(n, '\0');
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(m_impl->fd, out.data() + got, n - got, offset + static_cast<off_t>(got));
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

void LockedFile::writeAt(std::int64_t offset, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::pwrite(m_impl->fd, data, n, offset);
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            fail("yazılamadı", errno);
        if (w == 0)
            fail("yazılamadı", EIO);
        data += w;
        offset += w;
        n -= static_cast<std::size_t>(w);
    }
}

void LockedFile::sync() {
    if (::fdatasync(m_impl->fd) != 0)
        fail("diske yazılamadı", errno);
    if (!m_created)
        return;
    const std::filesystem::path folder = m_path.has_parent_path() ? m_path.parent_path() : ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    m_created = false;
}

void LockedFile::close() noexcept {
    if (m_impl->fd >= 0) {
        ::close(m_impl->fd); // the lock goes with the descriptor
        m_impl->fd = -1;
    }
}

} // namespace yoklama::platform
