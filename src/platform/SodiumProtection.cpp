// Off Windows: libsodium secretbox with a per-user key file.
#include "platform/DataProtection.h"
#include "platform/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <array>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace yoklama::platform {
namespace {

constexpr const char* Prefix = "P1:";

QString defaultKeyFile() {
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
        const auto& key = loadKey(true);
        std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                       secret.size());
        unsigned char* nonce = box.data();
        randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
        crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                              reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), nonce,
                              key->data());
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

private:
    using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

    const std::optional<Key>& loadKey(bool create) {
        if (m_key)
            return m_key;
        const QByteArray path = QFile::encodeName(m_keyFile);
        int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            Key k{};
            const ssize_t n = ::read(fd, k.data(), k.size());
            ::close(fd);
            if (n == static_cast<ssize_t>(k.size()))
                m_key = k;
            return m_key;
        }
        if (!create)
            return m_key;
        QDir().mkpath(QFileInfo(m_keyFile).absolutePath());
        fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            throw IoError(QStringLiteral("Anahtar dosyası oluşturulamadı: %1").arg(m_keyFile).toStdString());
        Key k{};
        crypto_secretbox_keygen(k.data());
        const bool ok = ::write(fd, k.data(), k.size()) == static_cast<ssize_t>(k.size());
        ::close(fd);
        if (!ok) {
            ::unlink(path.constData());
            throw IoError(QStringLiteral("Anahtar dosyası yazılamadı: %1").arg(m_keyFile).toStdString());
        }
        m_key = k;
        return m_key;
    }

    QString m_keyFile;
    std::optional<Key> m_key;
};

} // namespace

std::unique_ptr<DataProtection> makeDataProtection(const QString& keyFile) {
    return std::make_unique<SodiumProtection>(keyFile.isEmpty() ? defaultKeyFile() : keyFile);
}

} // namespace yoklama::platform
