#include "platform/ProfileFile.h"

#include "platform/Errors.h"
#include "platform/posix/FileKind.h"
#include "qtconvert/QtConvert.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
// The profile file is the only user of the INI parser; its implementation lives here.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yoklama::platform {
namespace {

constexpr const char* CodePage1254 = "windows-1254";
const QByteArray Utf8Signature = QByteArrayLiteral("\xEF\xBB\xBF");

bool isValidUtf8(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works when its result is taken, not when it is called.
    const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}

// Whether text written in the code page reads back as the same text: the codec
// may stand a replacement or a look-alike in for a character it does not hold.
std::optional<QByteArray> toCodePage1254(const QString& text) {
    QStringEncoder enc(CodePage1254);
    if (!enc.isValid())
        return std::nullopt;
    QByteArray bytes = enc.encode(text);
    QStringDecoder dec(CodePage1254);
    if (enc.hasError() || QString(dec.decode(bytes)) != text)
        return std::nullopt;
    return bytes;
}

// The first character of text that code page 1254 cannot hold.
QString firstForeignCharacter(const QString& text) {
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString c = text.mid(i, n);
        if (!toCodePage1254(c))
            return c;
        i += n;
    }
    return {};
}

// At most max code points of UTF-8 text, never half of a character.
void truncateUtf8(std::string& s, std::size_t maxBytes, std::size_t maxCodePoints) {
    std::size_t bytes = 0;
    std::size_t points = 0;
    while (bytes < s.size() && points < maxCodePoints) {
        const auto c = static_cast<unsigned char>(s[bytes]);
        const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (bytes + len > maxBytes || bytes + len > s.size())
            break;
        bytes += len;
        ++points;
    }
    s.resize(bytes);
}

// Rewrites the file where it stands, putting the old text back when the new
// one cannot be written whole.
struct stat writeInPlace(const QString& path, const QByteArray& bytes) {
    const auto fail = [&](const QString& reason) {
        throw IoError(QStringLiteral("Ayar dosyası yazılamadı: %1 (%2)").arg(path, reason).toStdString());
    };
    QFile file(path);
    // Unbuffered, so that a failed write leaves nothing behind to be written later.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        fail(file.errorString());
    const QByteArray old = file.readAll();
    const bool written =
        file.seek(0) && file.write(bytes) == bytes.size() && file.flush() && file.resize(bytes.size());
    struct stat st {};
    if (written) {
        ::fstat(file.handle(), &st);
        return st;
    }
    const QString reason = file.errorString();
    // The old text fits where it stood before, so putting it back does not need
    // the space that the new text lacked.
    file.unsetError();
    const bool restored =
        file.seek(0) && file.write(old) == old.size() && file.flush() && file.resize(old.size());
    fail(restored ? reason : QStringLiteral("%1; eski içerik de geri yazılamadı").arg(reason));
    return st; // not reached: fail() throws
}

// The file's identity, size and modification time with the digest of its bytes.
std::string fingerprintOf(const struct stat& st, const QByteArray& bytes) {
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    return std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' + std::to_string(st.st_size) +
           ':' + std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec) + ':' +
           digest.toStdString();
}

// What one read of the file saw: the bytes, or why there are none.
struct FileRead {
    QByteArray bytes;
    std::string fingerprint = ProfileFile::AbsentFingerprint;
    std::string error; // empty: read whole, or no file at all
};

// Reads a regular file whole. Nothing here may wait: a FIFO opened for reading
// blocks until a writer comes, and a device may never end, so the file is opened
// without blocking and anything but a regular file is refused unread. No file (or
// a path through a file) is no error: the defaults apply.
FileRead readRegularFile(const std::filesystem::path& path) {
    FileRead out;
    const auto refuse = [&](const std::string& why) {
        out.error = why;
        out.fingerprint = "unread";
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            return out;
        // A socket cannot be opened at all; say what it is rather than the errno.
        struct stat st {};
        const char* kind = ::stat(path.c_str(), &st) == 0 ? notRegularFileReason(st.st_mode) : nullptr;
        refuse(kind != nullptr ? kind : QString::fromLocal8Bit(std::strerror(err)).toStdString());
        return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        refuse(QString::fromLocal8Bit(std::strerror(errno)).toStdString());
        ::close(fd);
        return out;
    }
    if (const char* kind = notRegularFileReason(st.st_mode)) {
        refuse(kind);
        ::close(fd);
        return out;
    }
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            out.bytes.append(buf, n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            refuse(QString::fromLocal8Bit(std::strerror(errno)).toStdString());
            out.bytes.clear();
            ::close(fd);
            return out;
        }
    }
    ::close(fd);
    out.fingerprint = fingerprintOf(st, out.bytes);
    return out;
}

} // namespace

struct ProfileFile::Impl {
    // Multi-key mode keeps duplicate keys as the file has them, so that a lookup
    // returns the first one, as the Windows profile functions do.
    CSimpleIniA ini{false, true, false}; // "A" compares names without case
    Encoding encoding = Encoding::Utf8;
    bool signature = false;
    bool crlf = false;
    bool changed = false;
    long long nulOffset = -1;
    std::string readError;
    std::string fingerprint;
};

ProfileFile::ProfileFile(std::filesystem::path path)
    : m_path(std::move(path)), m_impl(std::make_unique<Impl>()) {
    m_impl->ini.SetSpaces(false);
    FileRead read = readRegularFile(m_path);
    m_impl->fingerprint = std::move(read.fingerprint);
    m_impl->readError = std::move(read.error);
    QByteArray bytes = std::move(read.bytes);
    if (bytes.isEmpty())
        return;
    // Nothing after a NUL byte reaches the reader; remember where, unless only
    // padding follows.
    if (const auto nul = bytes.indexOf('\0'); nul >= 0) {
        qsizetype end = bytes.size();
        while (end > nul && bytes[end - 1] == '\0')
            --end;
        if (end > nul)
            m_impl->nulOffset = nul;
    }
    m_impl->crlf = bytes.contains("\r\n");
    if (isValidUtf8(bytes)) {
        if (bytes.startsWith(Utf8Signature)) {
            m_impl->signature = true;
            bytes.remove(0, Utf8Signature.size());
        }
    } else {
        m_impl->encoding = Encoding::Windows1254;
        QStringDecoder cp(CodePage1254);
        bytes = cp.isValid() ? QString(cp.decode(bytes)).toUtf8() : QString::fromUtf8(bytes).toUtf8();
    }
    if (m_impl->ini.LoadData(bytes.constData(), static_cast<size_t>(bytes.size())) < 0)
        m_impl->ini.Reset();
}

ProfileFile::~ProfileFile() = default;

ProfileFile::Encoding ProfileFile::encoding() const {
    return m_impl->encoding;
}

std::optional<std::string> ProfileFile::value(const std::string& section, const std::string& key) const {
    const char* v = m_impl->ini.GetValue(section.c_str(), key.c_str(), nullptr);
    if (v == nullptr)
        return std::nullopt;
    std::string s(v);
    // The limit counts the file's bytes: one per character in the code page.
    if (m_impl->encoding == Encoding::Windows1254)
        truncateUtf8(s, std::string::npos, MaxValueLength);
    else
        truncateUtf8(s, MaxValueLength, std::string::npos);
    return s;
}

bool ProfileFile::isCut(const std::string& section, const std::string& key) const {
    const char* v = m_impl->ini.GetValue(section.c_str(), key.c_str(), nullptr);
    const auto cut = value(section, key);
    return v != nullptr && cut && cut->size() < std::strlen(v);
}

const std::string& ProfileFile::readError() const {
    return m_impl->readError;
}

const std::string& ProfileFile::fingerprint() const {
    return m_impl->fingerprint;
}

bool ProfileFile::hasSection(const std::string& section) const {
    return m_impl->ini.GetSection(section.c_str()) != nullptr;
}

long long ProfileFile::nulOffset() const {
    return m_impl->nulOffset;
}

std::string ProfileFile::readString(const std::string& section, const std::string& key,
                                    const std::string& def) const {
    auto v = value(section, key);
    return v ? *v : def;
}

int ProfileFile::readInteger(const std::string& section, const std::string& key, int def) const {
    auto v = value(section, key);
    if (!v)
        return def;
    return parseProfileInteger(*v).value_or(def);
}

bool ProfileFile::readBool(const std::string& section, const std::string& key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void ProfileFile::writeString(const std::string& section, const std::string& key, const std::string& value) {
    const char* old = m_impl->ini.GetValue(section.c_str(), key.c_str(), nullptr);
    if (old != nullptr && value == old)
        return;
    m_impl->ini.SetValue(section.c_str(), key.c_str(), value.c_str(), nullptr, true);
    m_impl->changed = true;
}

void ProfileFile::writeInteger(const std::string& section, const std::string& key, int value) {
    writeString(section, key, std::to_string(value));
}

void ProfileFile::writeBool(const std::string& section, const std::string& key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

void ProfileFile::save() {
    const QString name = toQString(m_path);
    const auto fail = [&](const QString& reason) {
        throw IoError(QStringLiteral("Ayar dosyası yazılamadı: %1 (%2)").arg(name, reason).toStdString());
    };
    if (QFileInfo(name).isDir())
        fail(QStringLiteral("bir klasör"));
    if (!m_impl->readError.empty())
        fail(QStringLiteral("okunamadı: %1; üzerine yazılmadı")
                 .arg(QString::fromStdString(m_impl->readError)));
    if (!m_impl->changed)
        return;

    std::string text;
    m_impl->ini.Save(text, false);
    QByteArray bytes = QByteArray::fromStdString(text);
    if (m_impl->crlf)
        bytes.replace("\r\n", "\n").replace("\n", "\r\n");
    if (m_impl->encoding == Encoding::Windows1254) {
        const QString wide = QString::fromUtf8(bytes);
        auto encoded = toCodePage1254(wide);
        if (!encoded)
            fail(QStringLiteral("\u201C%1\u201D karakteri dosyanın kod sayfasında (Windows 1254) yok")
                     .arg(firstForeignCharacter(wide)));
        bytes = *encoded;
    } else if (m_impl->signature) {
        bytes.prepend(Utf8Signature);
    }

    QSaveFile file(name);
    if (file.open(QIODevice::WriteOnly)) {
        if (file.write(bytes) != bytes.size() || !file.flush())
            fail(file.errorString());
        // The new file keeps its identity and time through the rename: what is
        // seen now is what a later read of it sees.
        struct stat st {};
        ::fstat(file.handle(), &st);
        if (!file.commit())
            fail(file.errorString());
        m_impl->fingerprint = fingerprintOf(st, bytes);
        m_impl->changed = false;
        return;
    }
    // No new file can be made beside it (a read-only folder, a common hardening):
    // the file itself is then the only place to write.
    const QFileInfo info(name);
    if (!info.isFile() || !info.isWritable() || QFileInfo(info.absolutePath()).isWritable())
        fail(file.errorString());
    m_impl->fingerprint = fingerprintOf(writeInPlace(name, bytes), bytes);
    m_impl->changed = false;
}

std::optional<int> parseProfileInteger(const std::string& text) {
    if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const char* first = text.data() + 2;
        const char* last = text.data() + text.size();
        if (last - first > 8)
            return std::nullopt;
        unsigned int u = 0;
        auto [ptr, ec] = std::from_chars(first, last, u, 16);
        if (ec != std::errc() || ptr != last)
            return std::nullopt;
        return static_cast<int>(u);
    }
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-')
            return std::nullopt;
    }
    int v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v, 10);
    if (first == last || ec != std::errc() || ptr != last)
        return std::nullopt;
    return v;
}

} // namespace yoklama::platform
