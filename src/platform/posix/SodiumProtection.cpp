// Off Windows: libsodium secretbox with a per-user key file.
#include "platform/DataProtection.h"
#include "platform/Errors.h"
#include "platform/posix/FileKind.h"
#include "qtpath/QtPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace yoklama::platform {
namespace {

constexpr const char* Prefix = "P1:";

QString defaultKeyFile() {
    // A scheduled run under another account names the key it shares with the
    // operator's account.
    const QString named = qEnvironmentVariable("YOKLAMA_KEY_FILE");
    if (!named.isEmpty())
        return named;
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/yoklama/sifre.key");
}

class SodiumProtection final : public DataProtection {
public:
    explicit SodiumProtection(QString keyFile) : m_keyFile(std::move(keyFile)) {
        if (sodium_init() < 0)
            throw Error("libsodium başlatılamadı");
    }

    std::string protect(const std::string& secret) override {
        const Key& key = *loadKey(true);
        std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                       secret.size());
        unsigned char* nonce = box.data();
        randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
        crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                              reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), nonce,
                              key.data());
        std::string out(sodium_base64_encoded_len(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
        sodium_bin2base64(out.data(), out.size(), box.data(), box.size(), sodium_base64_VARIANT_ORIGINAL);
        out.resize(std::char_traits<char>::length(out.c_str()));
        return Prefix + out;
    }

    std::optional<std::string> unprotect(const std::string& text) override {
        if (!looksProtected(text))
            return std::nullopt;
        const std::string b64 = text.substr(std::char_traits<char>::length(Prefix));
        if (b64.empty())
            return std::nullopt;
        std::vector<unsigned char> box(b64.size());
        size_t len = 0;
        if (sodium_base642bin(box.data(), box.size(), b64.data(), b64.size(), nullptr, &len, nullptr,
                              sodium_base64_VARIANT_ORIGINAL) != 0)
            return std::nullopt;
        if (len < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
            return std::nullopt;
        const auto& key = loadKey(false);
        if (!key)
            return std::nullopt;
        std::string plain(len - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
        if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                       box.data() + crypto_secretbox_NONCEBYTES,
                                       len - crypto_secretbox_NONCEBYTES, box.data(), key->data()) != 0)
            return std::nullopt;
        return plain;
    }

    bool looksProtected(const std::string& text) const override { return text.rfind(Prefix, 0) == 0; }

    // A key file that is refused says so itself (unprotect throws); a value the
    // key does not open is another key's, or was edited, and the terminal's own
    // warning says all there is.
    std::optional<std::string> whyNotOpened(const std::string&) const override { return std::nullopt; }

private:
    using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

    [[noreturn]] void refuse(const QString& reason) const {
        throw IoError(
            QStringLiteral("Anahtar dosyası kullanılamıyor: %1 (%2)").arg(m_keyFile, reason).toStdString());
    }

    // The key in the key file; nothing when there is no key file yet. A key file that
    // others may read or write, or that is not exactly one key long, is refused
    // rather than used: passwords protected with it would be lost or exposed.
    //
    // The file is opened without blocking: a FIFO at the key's path would
    // otherwise hold the program in open() until a writer came, before a
    // scheduled run ever takes its lock.
    std::optional<Key> readKey() const {
        const QByteArray path = QFile::encodeName(m_keyFile);
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            if (err == ENOENT)
                return std::nullopt;
            // A socket cannot be opened at all; say what it is rather than the errno.
            struct stat st {};
            if (::stat(path.constData(), &st) == 0)
                if (const char* kind = notRegularFileReason(st.st_mode))
                    refuse(QString::fromUtf8(kind));
            refuse(QString::fromLocal8Bit(std::strerror(err)));
        }
        struct stat st {};
        std::array<unsigned char, crypto_secretbox_KEYBYTES + 1> buf{};
        ssize_t n = -1;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0066) == 0)
            n = ::read(fd, buf.data(), buf.size());
        const int readErrno = errno;
        ::close(fd);
        if (const char* kind = notRegularFileReason(st.st_mode))
            refuse(QString::fromUtf8(kind));
        if ((st.st_mode & 0066) != 0)
            refuse(QStringLiteral("izinleri %1: başka kullanıcılar da erişebiliyor, 600 olmalı")
                       .arg(st.st_mode & 0777, 3, 8, QLatin1Char('0')));
        if (n < 0)
            refuse(QString::fromLocal8Bit(std::strerror(readErrno)));
        if (n != static_cast<ssize_t>(crypto_secretbox_KEYBYTES))
            refuse(QStringLiteral("%1 bayt; anahtar %2 bayttır")
                       .arg(static_cast<long long>(st.st_size))
                       .arg(crypto_secretbox_KEYBYTES));
        Key k{};
        std::copy_n(buf.begin(), k.size(), k.begin());
        sodium_memzero(buf.data(), buf.size());
        return k;
    }

    // A new key goes to a file of its own beside the key file and takes the key
    // file's name only once it is complete, so that a crash never leaves a short
    // key behind; a key file that appeared meanwhile wins.
    Key createKey() {
        QDir().mkpath(QFileInfo(m_keyFile).absolutePath());
        QByteArray tmp = QFile::encodeName(m_keyFile) + ".XXXXXX";
        const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
        if (fd < 0)
            throw IoError(QStringLiteral("Anahtar dosyası oluşturulamadı: %1 (%2)")
                              .arg(m_keyFile, QString::fromLocal8Bit(std::strerror(errno)))
                              .toStdString());
        Key k{};
        crypto_secretbox_keygen(k.data());
        bool ok = ::fchmod(fd, 0600) == 0 &&
                  ::write(fd, k.data(), k.size()) == static_cast<ssize_t>(k.size()) && ::fsync(fd) == 0;
        int err = errno;
        ok = ::close(fd) == 0 && ok;
        const QByteArray path = QFile::encodeName(m_keyFile);
        if (ok) {
            if (::link(tmp.constData(), path.constData()) == 0) {
                ::unlink(tmp.constData());
                return k;
            }
            err = errno;
            // Some file systems have no hard links; there the rename is the way in.
            if ((err == EPERM || err == ENOTSUP) && ::rename(tmp.constData(), path.constData()) == 0)
                return k;
            err = errno;
        }
        ::unlink(tmp.constData());
        if (ok && err == EEXIST) {
            if (auto other = readKey())
                return *other;
        }
        throw IoError(QStringLiteral("Anahtar dosyası yazılamadı: %1 (%2)")
                          .arg(m_keyFile, QString::fromLocal8Bit(std::strerror(err)))
                          .toStdString());
    }

    const std::optional<Key>& loadKey(bool create) {
        if (m_key)
            return m_key;
        m_key = readKey();
        if (!m_key && create)
            m_key = createKey();
        return m_key;
    }

    QString m_keyFile;
    std::optional<Key> m_key;
};

} // namespace

std::unique_ptr<DataProtection> makeDataProtection(const std::filesystem::path& keyFile) {
    return std::make_unique<SodiumProtection>(keyFile.empty() ? defaultKeyFile() : toQString(keyFile));
}

} // namespace yoklama::platform
