#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace yoklama::platform {

// An INI file read and written one key at a time with the rules of the Windows
// profile functions: section and key names compare case-insensitively, values are
// trimmed, a value comes back with at most 2047 characters of the file, and nothing
// removes a section or a key.
//
// Values are UTF-8 at this interface; the file keeps the encoding it came with. A
// file that is valid UTF-8 (pure ASCII included), or no file at all, is UTF-8; any
// other file is taken to be in Windows code page 1254, as the settings of a Turkish
// Windows computer are, and is written back in that code page. A UTF-8 signature
// and CR LF line ends are kept as well.
class ProfileFile {
public:
    static constexpr std::size_t MaxValueLength = 2047;
    // The fingerprint() of a file that was not there.
    static constexpr const char* AbsentFingerprint = "absent";

    enum class Encoding { Utf8, Windows1254 };

    // Reads the file; a missing, unreadable or malformed file reads as empty.
    explicit ProfileFile(std::filesystem::path path);
    ~ProfileFile();
    ProfileFile(const ProfileFile&) = delete;
    ProfileFile& operator=(const ProfileFile&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    Encoding encoding() const;

    // The value of the key, or nothing when section or key is missing.
    std::optional<std::string> value(const std::string& section, const std::string& key) const;
    // Whether the key's value in the file is longer than value() gives.
    bool isCut(const std::string& section, const std::string& key) const;
    // The offset of a NUL byte that ends what is read of the file before its
    // real end (a damaged file), or -1. NUL bytes that only pad the end are
    // not counted.
    long long nulOffset() const;
    // The system's reason when the file exists but could not be read (it then
    // reads as empty): refused by the system, or not a regular file (a folder, a
    // FIFO, a device; those are never opened in a way that could wait). Empty
    // otherwise, also when there is no file.
    const std::string& readError() const;
    // What the file was when it was read: its identity, size, modification time
    // and the digest of the bytes read; AbsentFingerprint when there was no file. Two reads
    // give the same text only when nobody changed, replaced, created or removed
    // the file between them. After save() it is that of the file as written.
    const std::string& fingerprint() const;
    // Whether the file has the section, with or without keys.
    bool hasSection(const std::string& section) const;
    std::string readString(const std::string& section, const std::string& key, const std::string& def) const;
    // Decimal, or hexadecimal after "0x"/"0X"; anything else gives def.
    int readInteger(const std::string& section, const std::string& key, int def) const;
    bool readBool(const std::string& section, const std::string& key, bool def) const;

    void writeString(const std::string& section, const std::string& key, const std::string& value);
    void writeInteger(const std::string& section, const std::string& key, int value);
    void writeBool(const std::string& section, const std::string& key, bool value);

    // Writes the keys held now to disk, all at once. Nothing is written when no key
    // differs from what was read, so an unchanged file keeps its bytes. The new text
    // goes to a temporary file beside the old one that is then renamed over it, so
    // the old file stays whole when anything fails. Where no file can be created
    // beside it (a read-only folder) but the file itself is writable, the file is
    // rewritten in place, and put back as it was if that fails. Throws IoError naming
    // the file; a character that the file's code page cannot hold is refused before
    // anything is written, and so is a file that could not be read (what was read
    // is nothing of it, so writing would wipe it).
    void save();

private:
    struct Impl;
    std::filesystem::path m_path;
    std::unique_ptr<Impl> m_impl;
};

// Profile-file integer rules: optional sign and decimal digits within 32 bits, or
// "0x"/"0X" followed by up to eight hexadecimal digits (taken as the 32-bit pattern).
std::optional<int> parseProfileInteger(const std::string& text);

} // namespace yoklama::platform
