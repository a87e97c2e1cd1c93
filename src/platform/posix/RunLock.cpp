#include "platform/RunLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace yoklama::platform {

struct RunLock::Impl {
    int fd = -1;
};

RunLock::RunLock() : m_impl(std::make_unique<Impl>()) {}

RunLock::~RunLock() {
    if (m_impl->fd >= 0)
        ::close(m_impl->fd);
}

RunLock::Result RunLock::tryLock(const std::filesystem::path& settingsFile) {
    m_path = settingsFile;
    m_path += ".lock";
    int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        m_path = settingsFile;
        fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    }
    if (fd < 0) {
        m_error = std::strerror(errno);
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK)
            return Result::HeldByAnother;
        m_error = std::strerror(e);
        return Result::Failed;
    }
    m_impl->fd = fd;
    return Result::Locked;
}

} // namespace yoklama::platform
