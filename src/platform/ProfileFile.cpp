#include "platform/ProfileFile.h"

#include "platform/Errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
// The profile file is the only user of the INI parser; its implementation lives here.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>
#include <charconv>

namespace yoklama::platform {

struct ProfileFile::Impl {
    // Multi-key mode keeps duplicate keys as the file has them, so that a lookup
    // returns the first one, as the Windows profile functions do.
    CSimpleIniA ini{false, true, false}; // "A" compares names without case
};

ProfileFile::ProfileFile(QString path) : m_path(std::move(path)), m_impl(std::make_unique<Impl>()) {
    m_impl->ini.SetSpaces(false);
    QFile file(m_path);
    if (QFileInfo(m_path).isFile() && file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (m_impl->ini.LoadData(bytes.constData(), static_cast<size_t>(bytes.size())) < 0)
            m_impl->ini.Reset();
    }
}

ProfileFile::~ProfileFile() = default;

std::optional<std::string> ProfileFile::value(const std::string& section, const std::string& key) const {
    const char* v = m_impl->ini.GetValue(section.c_str(), key.c_str(), nullptr);
    if (v == nullptr)
        return std::nullopt;
    std::string s(v);
    if (s.size() > MaxValueLength) {
        s.resize(MaxValueLength);
        // Do not leave half of a multi-byte character at the end.
        std::size_t end = s.size();
        std::size_t lead = end;
        while (lead > 0 && (static_cast<unsigned char>(s[lead - 1]) & 0xC0) == 0x80)
            --lead;
        if (lead > 0 && static_cast<unsigned char>(s[lead - 1]) >= 0xC0) {
            const unsigned char c = static_cast<unsigned char>(s[lead - 1]);
            const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            if (end - (lead - 1) < need)
                s.resize(lead - 1);
        }
    }
    return s;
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
    m_impl->ini.SetValue(section.c_str(), key.c_str(), value.c_str(), nullptr, true);
}

void ProfileFile::writeInteger(const std::string& section, const std::string& key, int value) {
    writeString(section, key, std::to_string(value));
}

void ProfileFile::writeBool(const std::string& section, const std::string& key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

void ProfileFile::save() {
    std::string text;
    m_impl->ini.Save(text, false);
    QSaveFile file(m_path);
    const auto fail = [&](const QString& reason) {
        throw IoError(QStringLiteral("Ayar dosyası yazılamadı: %1 (%2)").arg(m_path, reason).toStdString());
    };
    if (QFileInfo(m_path).isDir())
        fail(QStringLiteral("bir klasör"));
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
        fail(file.errorString());
    if (!file.commit())
        fail(file.errorString());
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
