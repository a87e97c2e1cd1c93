#pragma once

#include <sys/stat.h>

namespace yoklama::platform {

// What a path that should be a regular file is instead, in the operator's
// words (UTF-8): "normal bir dosya değil (FIFO)"; nullptr for a regular file.
// One wording for the settings, key and record files alike.
inline const char* notRegularFileReason(mode_t mode) {
    if (S_ISREG(mode))
        return nullptr;
    if (S_ISDIR(mode))
        return "normal bir dosya değil (klasör)";
    if (S_ISCHR(mode))
        return "normal bir dosya değil (karakter aygıtı)";
    if (S_ISBLK(mode))
        return "normal bir dosya değil (blok aygıtı)";
    if (S_ISFIFO(mode))
        return "normal bir dosya değil (FIFO)";
    if (S_ISSOCK(mode))
        return "normal bir dosya değil (soket)";
    return "normal bir dosya değil (bilinmeyen tür)";
}

} // namespace yoklama::platform
