#include "platform/ProfileFile.h"

#include "platform/Errors.h"
#include "seam/QtPath.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
// The profile file is the only user of the INI parser; its implementation lives here.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>
#include <charconv>
#include <cstring>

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
void writeInPlace(const QString& path, const QByteArray& bytes) {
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
    if (written)
        return;
    const QString reason = file.errorString();
    // The old text fits where it stood before, so putting it back does not need
    // the space that the new text lacked.
    file.unsetError();
    const bool restored =
        file.seek(0) && file.write(old) == old.size() && file.flush() && file.resize(old.size());
    fail(restored ? reason : QStringLiteral("%1; eski içerik de geri yazılamadı").arg(reason));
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
};

ProfileFile::ProfileFile(std::filesystem::path path)
    : m_path(std::move(path)), m_impl(std::make_unique<Impl>()) {
    m_impl->ini.SetSpaces(false);
    const QString name = toQString(m_path);
    QFile file(name);
    if (!QFileInfo(name).isFile())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        m_impl->readError = file.errorString().toStdString();
        return;
    }
    QByteArray bytes = file.readAll();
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
        if (file.write(bytes) != bytes.size())
            fail(file.errorString());
        if (!file.commit())
            fail(file.errorString());
        m_impl->changed = false;
        return;
    }
    // No new file can be made beside it (a read-only folder, a common hardening):
    // the file itself is then the only place to write.
    const QFileInfo info(name);
    if (!info.isFile() || !info.isWritable() || QFileInfo(info.absolutePath()).isWritable())
        fail(file.errorString());
    writeInPlace(name, bytes);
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
