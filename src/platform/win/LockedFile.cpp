/*
 * Gives one process at a time a file to itself, with reads and writes at explicit offsets. The
 * handle that open stores serves size, readAt, writeAt and sync until close gives up file and lock
 * together. Failures there, except in size, throw an IoError that names m_path, so open sets the
 * path before its first attempt.
 */
#include "platform/LockedFile.h"

#include "platform/Errors.h"
#include "platform/win/FileKind.h"
#include "platform/win/WinText.h"

#include <algorithm>
#include <windows.h>

namespace yoklama::platform {

struct LockedFile::Impl {
    HANDLE file = INVALID_HANDLE_VALUE;
};

namespace {

// Splits the offset into the two halves Windows takes: 5 GiB (0x140000000) becomes Offset
// 0x40000000 and OffsetHigh 1.
OVERLAPPED at(std::int64_t offset) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    o.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return o;
}

} // namespace

LockedFile::LockedFile() : m_impl(std::make_unique<Impl>()) {}

LockedFile::~LockedFile() {
    close();
}

bool LockedFile::isOpen() const {
    return m_impl->file != INVALID_HANDLE_VALUE;
}

// err is the system's error code.
void LockedFile::fail(const char* action, int err) {
    throw IoError(win::pathText(m_path) + " " + action + ": " + win::systemMessage(static_cast<DWORD>(err)));
}

void LockedFile::open(const std::filesystem::path& path, bool create, int waitMs) {
    close();
    m_path = path;
    m_created = false;
    // No sharing while it is open: the open itself is the lock, and another
    // process waits for it by opening again.
    const DWORD until = GetTickCount() + static_cast<DWORD>(std::max(waitMs, 0));
    for (;;) {
        HANDLE h = CreateFileW(path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            // On success OPEN_ALWAYS reports an existing file through the last error, so it is
            // read before another call can change it.
            m_created = create && GetLastError() != ERROR_ALREADY_EXISTS;
            // What is there and is no file is told as such, as of the record
            // files.
            if (const char* why = win::notRegularFileReason(h)) {
                // m_impl does not hold this handle yet, so close() would not release it when the
                // throw leaves.
                CloseHandle(h);
                throw IoError(win::pathText(m_path) + " açılamadı: " + why);
            }
            m_impl->file = h;
            return;
        }
        const DWORD e = GetLastError();
        // The signed difference stays right when the tick count wraps: with until at 0x10 and now
        // at 0xFFFFFFF0 it is -32, so waiting goes on. A waitMs of 0 allows a single try.
        if (e != ERROR_SHARING_VIOLATION || static_cast<LONG>(GetTickCount() - until) >= 0)
            fail(e == ERROR_SHARING_VIOLATION ? "kilitlenemedi" : "açılamadı", static_cast<int>(e));
        Sleep(5);
    }
}

std::int64_t LockedFile::size() const {
    LARGE_INTEGER size{};
    if (m_impl->file == INVALID_HANDLE_VALUE || !GetFileSizeEx(m_impl->file, &size))
        return 0;
    return size.QuadPart;
}

// The result is shorter than n where the file ends: 20 bytes asked at offset 90 of a 100-byte file
// give 10.
std::string LockedFile::readAt(std::int64_t offset, std::size_t n) {
    std::string out(n, '\0');
    std::size_t got = 0;
    while (got < n) {
        OVERLAPPED o = at(offset + static_cast<std::int64_t>(got));
        DWORD r = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n - got, 1u << 30));
        if (!ReadFile(m_impl->file, out.data() + got, chunk, &r, &o)) {
            const DWORD e = GetLastError();
            if (e == ERROR_HANDLE_EOF)
                break;
            fail("okunamadı", static_cast<int>(e));
        }
        if (r == 0)
            break;
        got += r;
    }
    out.resize(got);
    return out;
}

void LockedFile::writeAt(std::int64_t offset, const char* data, std::size_t n) {
    while (n > 0) {
        OVERLAPPED o = at(offset);
        DWORD w = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
        if (!WriteFile(m_impl->file, data, chunk, &w, &o))
            fail("yazılamadı", static_cast<int>(GetLastError()));
        // Without this, a write that takes nothing yet reports success would loop forever.
        if (w == 0)
            fail("yazılamadı", ERROR_WRITE_FAULT);
        data += w;
        offset += w;
        n -= w;
    }
}

void LockedFile::sync() {
    if (!FlushFileBuffers(m_impl->file))
        fail("diske yazılamadı", static_cast<int>(GetLastError()));
    // Reached only after a successful flush, since fail throws.
    m_created = false;
}

void LockedFile::close() noexcept {
    if (m_impl->file != INVALID_HANDLE_VALUE) {
        CloseHandle(m_impl->file);
        m_impl->file = INVALID_HANDLE_VALUE;
    }
}

} // namespace yoklama::platform
