#include "platform/ProfileFile.h"

// The profile file is the only user of the INI parser; its implementation lives here.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include "platform/common/ProfileFileImpl.h"

#include <charconv>
#include <cstring>

namespace yoklama::platform {
namespace {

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

} // namespace

ProfileFile::Impl::Impl() = default;

ProfileFile::Impl::~Impl() = default;

std::string ProfileFile::Impl::text() const {
    std::string text;
    ini.Save(text, false);
    return text;
}

ProfileFile::ProfileFile(std::filesystem::path path)
    : m_path(std::move(path)), m_impl(std::make_unique<Impl>()) {
    m_impl->ini.SetSpaces(false);
    Impl::FileRead read = Impl::readFile(m_path);
    m_impl->fingerprint = std::move(read.fingerprint);
    m_impl->readError = std::move(read.error);
    std::string bytes = std::move(read.bytes);
    if (bytes.empty())
        return;
    // Nothing after a NUL byte reaches the reader; remember where, unless only
    // padding follows.
    if (const auto nul = bytes.find('\0'); nul != std::string::npos) {
        std::size_t end = bytes.size();
        while (end > nul && bytes[end - 1] == '\0')
            --end;
        if (end > nul)
            m_impl->nulOffset = static_cast<long long>(nul);
    }
    m_impl->crlf = bytes.find("\r\n") != std::string::npos;
    m_impl->lineEnds = bytes.find('\n') != std::string::npos;
    if (Impl::isUtf8(bytes)) {
        if (bytes.starts_with(Impl::Utf8Signature)) {
            m_impl->signature = true;
            bytes.erase(0, Impl::Utf8Signature.size());
        }
    } else {
        m_impl->encoding = Encoding::Windows1254;
        bytes = Impl::fromCodePage(bytes);
    }
    if (m_impl->ini.LoadData(bytes.data(), bytes.size()) < 0)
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
