#include "platform/ProfileFile.h"

#include "platform/Errors.h"
#include "platform/common/ProfileFileImpl.h"
#include "platform/posix/FileKind.h"
#include "qtpath/QtPath.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yoklama::platform {
namespace {

constexpr const char* CodePage1254 = "windows-1254";

QByteArrayView view(const std::string& bytes) {
    return QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()));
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
std::string fingerprintOf(const struct stat& st, QByteArrayView bytes) {
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    return std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' + std::to_string(st.st_size) +
           ':' + std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec) + ':' +
           digest.toStdString();
}

} // namespace

// Nothing here may wait: a FIFO opened for reading blocks until a writer comes,
// and a device may never end, so the file is opened without blocking and anything
// but a regular file is refused unread. No file (or a path through a file) is no
// error: the defaults apply.
ProfileFile::Impl::FileRead ProfileFile::Impl::readFile(const std::filesystem::path& path) {
    FileRead out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            return out;
        // A socket cannot be opened at all; say what it is rather than the errno.
        struct stat st {};
        const char* kind = ::stat(path.c_str(), &st) == 0 ? notRegularFileReason(st.st_mode) : nullptr;
        out.refuse(kind != nullptr ? kind : QString::fromLocal8Bit(std::strerror(err)).toStdString());
        return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        out.refuse(QString::fromLocal8Bit(std::strerror(errno)).toStdString());
        ::close(fd);
        return out;
    }
    if (const char* kind = notRegularFileReason(st.st_mode)) {
        out.refuse(kind);
        ::close(fd);
        return out;
    }
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            out.bytes.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            out.refuse(QString::fromLocal8Bit(std::strerror(errno)).toStdString());
            ::close(fd);
            return out;
        }
    }
    ::close(fd);
    out.fingerprint = fingerprintOf(st, view(out.bytes));
    return out;
}

bool ProfileFile::Impl::isUtf8(const std::string& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works when its result is taken, not when it is called.
    const QString text = utf8.decode(view(bytes));
    return !utf8.hasError();
}

std::string ProfileFile::Impl::fromCodePage(const std::string& bytes) {
    QStringDecoder cp(CodePage1254);
    return (cp.isValid() ? QString(cp.decode(view(bytes))) : QString::fromUtf8(view(bytes))).toStdString();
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

    QByteArray bytes = QByteArray::fromStdString(m_impl->text());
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
        bytes.prepend(Impl::Utf8Signature.data(), static_cast<qsizetype>(Impl::Utf8Signature.size()));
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

} // namespace yoklama::platform
