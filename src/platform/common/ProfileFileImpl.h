#pragma once

#include "platform/ProfileFile.h"

#include <SimpleIni.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace yoklama::platform {

// What a profile file holds between reading and saving. The rules of the file
// (parsing, names without case, the length limit, integers, the encoding it came
// with) are the same on every platform and live in common/ProfileFile.cpp, which
// uses no Qt; each platform's ProfileFile.cpp reads and saves the file and
// converts its code page, through the static functions marked below.
struct ProfileFile::Impl {
    static constexpr std::string_view Utf8Signature = "\xEF\xBB\xBF";

    // What one read of the file saw: the bytes, or why there are none.
    struct FileRead {
        std::string bytes;
        std::string fingerprint = AbsentFingerprint;
        std::string error; // empty: read whole, or no file at all

        // The file is there but could not be read (why: the system's words): it
        // reads as empty, and save() will not write over it.
        void refuse(std::string why) {
            bytes.clear();
            fingerprint = "unread";
            error = std::move(why);
        }
    };

    // The platform's: the file read whole, or why it was not. No file is no
    // error (the defaults apply); anything but a regular file is refused
    // unread, without waiting on it.
    static FileRead readFile(const std::filesystem::path& path);
    // The platform's: whether the bytes are valid UTF-8.
    static bool isUtf8(const std::string& bytes);
    // The platform's: text in the 8-bit code page (1254 on a Turkish Windows)
    // as UTF-8.
    static std::string fromCodePage(const std::string& bytes);

    // Defined beside the parser's implementation, the only place that has it.
    Impl();
    ~Impl();
    // The keys as the parser writes them: UTF-8, with the parser's line ends.
    std::string text() const;

    // Multi-key mode keeps duplicate keys as the file has them, so that a lookup
    // returns the first one, as the Windows profile functions do.
    CSimpleIniA ini{false, true, false}; // "A" compares names without case
    Encoding encoding = Encoding::Utf8;
    bool signature = false;
    bool crlf = false;
    // Whether the file had a line end at all: a new file, an empty one or one
    // line without its end gets the system's own (CR LF on Windows).
    bool lineEnds = false;
    bool changed = false;
    long long nulOffset = -1;
    std::string readError;
    std::string fingerprint;
};

} // namespace yoklama::platform
