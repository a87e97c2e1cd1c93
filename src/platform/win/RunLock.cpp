#include "platform/RunLock.h"

#include "platform/win/WinText.h"

namespace yoklama::platform {

struct RunLock::Impl {
    HANDLE file = INVALID_HANDLE_VALUE;
};

RunLock::RunLock() : m_impl(std::make_unique<Impl>()) {}

RunLock::~RunLock() {
    // Closing the handle releases the lock; so does the end of the process.
    if (m_impl->file != INVALID_HANDLE_VALUE)
        CloseHandle(m_impl->file);
}

namespace {

HANDLE openLockFile(const std::filesystem::path& path, DWORD access, DWORD disposition) {
    // Every sharing allowed: the lock is the byte range below, not the open,
    // so that the settings file itself stays readable and writable by the
    // run that holds it.
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

RunLock::Result RunLock::tryLock(const std::filesystem::path& settingsFile) {
    m_path = settingsFile;
    m_path += ".lock";
    HANDLE h = openLockFile(m_path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    if (h == INVALID_HANDLE_VALUE &&
        (GetLastError() == ERROR_ACCESS_DENIED || GetLastError() == ERROR_WRITE_PROTECT)) {
        m_path = settingsFile;
        h = openLockFile(m_path, GENERIC_READ, OPEN_EXISTING);
    }
    if (h == INVALID_HANDLE_VALUE) {
        m_error = win::systemMessage(GetLastError());
        return Result::Failed;
    }
    // One byte far beyond any end the file will have, exclusively, without
    // waiting. Windows locks bar reads and writes of the range: the settings
    // file, where that is what is locked, stays readable and writable that way.
    OVERLAPPED beyondTheEnd{};
    beyondTheEnd.OffsetHigh = 0x7FFFFFFF;
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &beyondTheEnd)) {
        const DWORD e = GetLastError();
        CloseHandle(h);
        if (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING)
            return Result::HeldByAnother;
        m_error = win::systemMessage(e);
        return Result::Failed;
    }
    m_impl->file = h;
    return Result::Locked;
}

} // namespace yoklama::platform
