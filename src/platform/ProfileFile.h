#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>

namespace yoklama::platform {

// An INI file read and written one key at a time with the rules of the Windows
// profile functions: section and key names compare case-insensitively, values are
// trimmed, a value comes back with at most 2047 characters, and nothing removes a
// section or a key. Values are bytes in the system's 8-bit code page.
class ProfileFile {
public:
    static constexpr std::size_t MaxValueLength = 2047;

    // Reads the file; a missing, unreadable or malformed file reads as empty.
    explicit ProfileFile(QString path);
    ~ProfileFile();
    ProfileFile(const ProfileFile&) = delete;
    ProfileFile& operator=(const ProfileFile&) = delete;

    const QString& path() const { return m_path; }

    // The value of the key, or nothing when section or key is missing.
    std::optional<std::string> value(const std::string& section, const std::string& key) const;
    std::string readString(const std::string& section, const std::string& key, const std::string& def) const;
    // Decimal, or hexadecimal after "0x"/"0X"; anything else gives def.
    int readInteger(const std::string& section, const std::string& key, int def) const;
    bool readBool(const std::string& section, const std::string& key, bool def) const;

    void writeString(const std::string& section, const std::string& key, const std::string& value);
    void writeInteger(const std::string& section, const std::string& key, int value);
    void writeBool(const std::string& section, const std::string& key, bool value);

    // Replaces the file on disk by the keys held now, all at once: the new text goes
    // to a temporary file beside it that is then renamed over the old one, so the old
    // file stays whole when anything fails. Throws IoError naming the file.
    void save();

private:
    struct Impl;
    QString m_path;
    std::unique_ptr<Impl> m_impl;
};

// Profile-file integer rules: optional sign and decimal digits within 32 bits, or
// "0x"/"0X" followed by up to eight hexadecimal digits (taken as the 32-bit pattern).
std::optional<int> parseProfileInteger(const std::string& text);

} // namespace yoklama::platform
