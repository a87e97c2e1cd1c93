#include "platform/ProfileFile.h"

#include "platform/Errors.h"
#include "platform/common/ProfileFileImpl.h"
#include "platform/win/FileKind.h"
#include "platform/win/WinText.h"

#include <bcrypt.h>

namespace yoklama::platform {
namespace {

// The first character of UTF-8 text that the ANSI code page cannot hold.
std::string firstForeignCharacter(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        const std::string one = text.substr(i, len);
        if (!win::toAnsiExactly(one))
            return one;
        i += len;
    }
    return {};
}

std::string sha256Hex(const std::string& bytes) {
    BCRYPT_ALG_HANDLE alg = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    unsigned char digest[32] = {};
    bool ok = BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0;
    ok = ok && BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0) == 0;
    ok = ok && BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                              static_cast<ULONG>(bytes.size()), 0) == 0;
    ok = ok && BCryptFinishHash(hash, digest, sizeof digest, 0) == 0;
    if (hash != nullptr)
        BCryptDestroyHash(hash);
    if (alg != nullptr)
        BCryptCloseAlgorithmProvider(alg, 0);
    if (!ok) // no digest: the identity, size and time still tell a change
        return "-";
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// The file's identity, size and modification time with the digest of its bytes.
std::string fingerprintOf(HANDLE file, const std::string& bytes) {
    BY_HANDLE_FILE_INFORMATION info{};
    GetFileInformationByHandle(file, &info);
    const auto join = [](DWORD high, DWORD low) {
        return std::to_string((static_cast<unsigned long long>(high) << 32) | low);
    };
    return std::to_string(info.dwVolumeSerialNumber) + ':' + join(info.nFileIndexHigh, info.nFileIndexLow) +
           ':' + join(info.nFileSizeHigh, info.nFileSizeLow) + ':' +
           join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime) + ':' +
           sha256Hex(bytes);
}

bool readAll(HANDLE file, std::string& out) {
    char buf[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file, buf, sizeof buf, &n, nullptr))
            return false;
        if (n == 0)
            return true;
        out.append(buf, n);
    }
}

// The path as Windows writes it: the settings layer hands over Qt's names,
// with forward slashes.
[[noreturn]] void failSave(const std::filesystem::path& path, const std::string& reason) {
    throw IoError("Ayar dosyası yazılamadı: " + win::pathText(std::filesystem::path(path).make_preferred()) +
                  " (" + reason + ")");
}

bool writeWhole(HANDLE file, const std::string& bytes) {
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return false;
    DWORD written = 0;
    if (!bytes.empty()) {
        if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
            return false;
        // A write that stops short without an error has run out of room (so
        // a full disk answers on some file systems); the reason must say so,
        // not "success".
        if (written != bytes.size()) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
    }
    return SetEndOfFile(file) && FlushFileBuffers(file);
}

// Rewrites the file where it stands, putting the old text back when the new
// one cannot be written whole; gives the fingerprint of what it wrote.
std::string writeInPlace(const std::filesystem::path& path, const std::string& bytes) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        failSave(path, win::systemMessage(GetLastError()));
    std::string old;
    if (!readAll(file, old)) {
        const DWORD err = GetLastError();
        CloseHandle(file);
        failSave(path, win::systemMessage(err));
    }
    if (writeWhole(file, bytes)) {
        std::string fingerprint = fingerprintOf(file, bytes);
        CloseHandle(file);
        return fingerprint;
    }
    const std::string reason = win::systemMessage(GetLastError());
    // The old text fits where it stood before, so putting it back does not need
    // the space that the new text lacked.
    const bool restored = writeWhole(file, old);
    CloseHandle(file);
    failSave(path, restored ? reason : reason + "; eski içerik de geri yazılamadı");
}

} // namespace

// Anything but a file on a disk is refused unread: a pipe or a device may never
// end. No file (or a folder missing on the way) is no error: the defaults apply.
ProfileFile::Impl::FileRead ProfileFile::Impl::readFile(const std::filesystem::path& path) {
    FileRead out;
    const HANDLE look = win::openToLookAt(path.c_str());
    if (look == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND)
            out.refuse(win::systemMessage(err));
        return out;
    }
    const char* kind = win::notRegularFileReason(look);
    CloseHandle(look);
    if (kind != nullptr) {
        out.refuse(kind);
        return out;
    }
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND)
            out.refuse(win::systemMessage(err));
        return out;
    }
    if (!readAll(file, out.bytes)) {
        out.refuse(win::systemMessage(GetLastError()));
        CloseHandle(file);
        return out;
    }
    out.fingerprint = fingerprintOf(file, out.bytes);
    CloseHandle(file);
    return out;
}

bool ProfileFile::Impl::isUtf8(const std::string& bytes) {
    return bytes.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                                static_cast<int>(bytes.size()), nullptr, 0) > 0;
}

// The system's 8-bit code page: 1254 on a Turkish Windows.
std::string ProfileFile::Impl::fromCodePage(const std::string& bytes) {
    return win::fromAnsi(bytes);
}

void ProfileFile::save() {
    const DWORD attributes = GetFileAttributesW(m_path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        failSave(m_path, "bir klasör");
    if (!m_impl->readError.empty())
        failSave(m_path, "okunamadı: " + m_impl->readError + "; üzerine yazılmadı");
    if (!m_impl->changed)
        return;

    const std::string text = m_impl->text();
    // The parser ends its lines with CR LF on Windows; the file keeps the line
    // ends it came with, and a new one gets CR LF, as the system's own profile
    // functions write it (and every editor of the system shows it).
    const bool crlf = m_impl->crlf || !m_impl->lineEnds;
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (text[i] == '\n' && crlf)
            bytes += '\r';
        bytes += text[i];
    }
    if (m_impl->encoding == Encoding::Windows1254) {
        auto encoded = win::toAnsiExactly(bytes);
        if (!encoded)
            failSave(m_path, "\u201C" + firstForeignCharacter(bytes) +
                                 "\u201D karakteri dosyanın kod sayfasında (Windows " +
                                 std::to_string(GetACP()) + ") yok");
        bytes = std::move(*encoded);
    } else if (m_impl->signature) {
        bytes.insert(0, Impl::Utf8Signature);
    }

    // The new text goes to a file of its own beside the old one and takes its
    // name only once it is whole.
    std::filesystem::path temporary = m_path;
    temporary +=
        L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64()) + L".tmp";
    const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        const bool written = writeWhole(file, bytes);
        const DWORD err = GetLastError();
        // The new file keeps its identity and time through the rename: what is
        // seen now is what a later read of it sees.
        std::string fingerprint = written ? fingerprintOf(file, bytes) : std::string();
        CloseHandle(file);
        if (!written || !MoveFileExW(temporary.c_str(), m_path.c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            const DWORD why = written ? GetLastError() : err;
            DeleteFileW(temporary.c_str());
            failSave(m_path, win::systemMessage(why));
        }
        m_impl->fingerprint = std::move(fingerprint);
        m_impl->changed = false;
        return;
    }
    const DWORD createError = GetLastError();
    // No new file can be made beside it (a read-only folder, a common hardening):
    // the file itself is then the only place to write.
    if (createError != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        failSave(m_path, win::systemMessage(createError));
    m_impl->fingerprint = writeInPlace(m_path, bytes);
    m_impl->changed = false;
}

} // namespace yoklama::platform
