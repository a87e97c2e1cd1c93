#include "platform/SharedFile.h"

#include "platform/Errors.h"
#include "platform/win/FileKind.h"
#include "platform/win/WinText.h"

#include <algorithm>
#include <string>

namespace yoklama::platform {

struct SharedAppendFile::Impl {
    HANDLE file = INVALID_HANDLE_VALUE;
};

SharedAppendFile::SharedAppendFile() : m_impl(std::make_unique<Impl>()) {}

SharedAppendFile::~SharedAppendFile() {
    abandon();
}

bool SharedAppendFile::isOpen() const {
    return m_impl->file != INVALID_HANDLE_VALUE;
}

// err is the system's error code.
void SharedAppendFile::fail(const char* action, int err) {
    throw IoError(win::pathText(m_path) + " " + action + ": " + win::systemMessage(static_cast<DWORD>(err)));
}

namespace {

OVERLAPPED at(std::int64_t offset) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    o.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return o;
}

// Writes everything at the offset or gives the system's error code.
DWORD writeAll(HANDLE file, std::int64_t offset, const char* data, std::size_t n) {
    while (n > 0) {
        OVERLAPPED o = at(offset);
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, &o))
            return GetLastError();
        if (written == 0)
            return ERROR_WRITE_FAULT;
        data += written;
        n -= written;
        offset += written;
    }
    return ERROR_SUCCESS;
}

bool setLength(HANDLE file, std::int64_t length) {
    LARGE_INTEGER to{};
    to.QuadPart = length;
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

HANDLE openForAppending(const std::wstring& path, DWORD access, DWORD disposition) {
    // Others may read the file while it is open, nobody else may write it:
    // that is the whole lock, our own backup open of the same file included.
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

} // namespace

std::string SharedAppendFile::refusal(const std::filesystem::path& path) {
    // A path that cannot be looked at (missing, a folder missing in it, no
    // permission) is left to open, which says why; unless it names one of the
    // system's devices, which open would take for a device, not a file.
    const HANDLE h = win::openToLookAt(path.c_str());
    if (h == INVALID_HANDLE_VALUE)
        return win::namesADevice(path.c_str()) ? "normal bir dosya değil (karakter aygıtı)" : std::string();
    const char* why = win::notRegularFileReason(h);
    CloseHandle(h);
    return why != nullptr ? why : std::string();
}

void SharedAppendFile::openFile() {
    const std::wstring name = m_path.native();
    // A folder or a device is refused before it is opened for writing: a
    // device would swallow or refuse the lines, and the terminal would then
    // be cleared of them.
    if (const std::string why = refusal(m_path); !why.empty())
        throw IoError(win::pathText(m_path) + " açılamadı: " + why);
    // Reading is asked for too, to find an unfinished last line; a file we may
    // only write is taken as it is.
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    HANDLE h = openForAppending(name, access, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        access = GENERIC_WRITE;
        h = openForAppending(name, access, OPEN_EXISTING);
    }
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
        h = openForAppending(name, access, CREATE_NEW);
        if (h != INVALID_HANDLE_VALUE)
            m_createdNow = true;
        else if (GetLastError() == ERROR_FILE_EXISTS) // someone created it in between
            h = openForAppending(name, access, OPEN_EXISTING);
    }
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        // Another writer, or a reader that lets nobody write meanwhile: the
        // system does not tell which.
        if (e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION)
            fail("açılamadı (dosya başka bir program tarafından kullanılıyor: başka bir yazıcı ya da dosyayı "
                 "yazılmasına izin vermeden okuyan bir program)",
                 static_cast<int>(e));
        fail("açılamadı", static_cast<int>(e));
    }
    // What is there may have changed since it was looked at.
    if (const char* why = win::notRegularFileReason(h)) {
        CloseHandle(h);
        throw IoError(win::pathText(m_path) + " açılamadı: " + why);
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size)) {
        const DWORD e = GetLastError();
        CloseHandle(h);
        fail("açılamadı", static_cast<int>(e));
    }
    m_impl->file = h;
    m_readable = (access & GENERIC_READ) != 0;
    m_size = size.QuadPart;
}

std::string SharedAppendFile::readTail(std::size_t n) {
    const std::int64_t want = std::min<std::int64_t>(m_size, static_cast<std::int64_t>(n));
    std::string out = readAt(m_size - want, static_cast<std::size_t>(want));
    if (static_cast<std::int64_t>(out.size()) < want) // cut shorter by someone else meanwhile
        fail("okunamadı", ERROR_READ_FAULT);
    return out;
}

std::string SharedAppendFile::readAt(std::int64_t offset, std::size_t n) {
    const std::int64_t want = std::clamp<std::int64_t>(m_size - offset, 0, static_cast<std::int64_t>(n));
    std::string out(static_cast<std::size_t>(want), '\0');
    std::size_t got = 0;
    while (got < out.size()) {
        OVERLAPPED o = at(offset + static_cast<std::int64_t>(got));
        DWORD r = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(out.size() - got, 1u << 30));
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

void SharedAppendFile::cutTo(std::int64_t length) {
    if (length < 0 || length > m_size)
        fail("kısaltılamadı", ERROR_INVALID_PARAMETER);
    if (!setLength(m_impl->file, length))
        fail("kısaltılamadı", static_cast<int>(GetLastError()));
    m_size = length;
}

void SharedAppendFile::cutBack() {
    if (isOpen())
        (void)setLength(m_impl->file, m_size);
}

void SharedAppendFile::append(const char* data, std::size_t n) {
    const DWORD err = writeAll(m_impl->file, m_size, data, n);
    if (err != ERROR_SUCCESS) {
        cutBack();
        fail("yazılamadı", static_cast<int>(err));
    }
    m_size += static_cast<std::int64_t>(n);
}

bool SharedAppendFile::withdraw(std::size_t n) noexcept {
    if (!isOpen() || static_cast<std::int64_t>(n) > m_size)
        return false;
    if (!setLength(m_impl->file, m_size - static_cast<std::int64_t>(n)))
        return false;
    m_size -= static_cast<std::int64_t>(n);
    return true;
}

void SharedAppendFile::sync() {
    // Windows offers no flush of a folder entry of its own: the file's flush
    // is what there is (the file system logs the entry of a new file).
    if (isOpen() && !FlushFileBuffers(m_impl->file))
        fail("diske yazılamadı", static_cast<int>(GetLastError()));
}

void SharedAppendFile::close() {
    if (!isOpen())
        return;
    const HANDLE h = m_impl->file;
    m_impl->file = INVALID_HANDLE_VALUE;
    if (!CloseHandle(h))
        fail("kapatılamadı", static_cast<int>(GetLastError()));
}

void SharedAppendFile::abandon() {
    if (isOpen()) {
        CloseHandle(m_impl->file);
        m_impl->file = INVALID_HANDLE_VALUE;
    }
}

} // namespace yoklama::platform
