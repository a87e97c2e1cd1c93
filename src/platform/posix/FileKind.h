#pragma once

#include <sys/stat.h>

namespace yoklama::platform {

// Why a path that should be a regular file is not one, in the operator's
// words (UTF-8); nullptr for a regular file.
inline const char* notRegularFileReason(mode_t mode) {
    if (S_ISREG(mode))
        return nullptr;
    if (S_ISDIR(mode))
        return "bir klasör";
    if (S_ISFIFO(mode))
        return "düz bir dosya değil, adlandırılmış boru (FIFO)";
    if (S_ISSOCK(mode))
        return "düz bir dosya değil, bir soket";
    if (S_ISCHR(mode))
        return "düz bir dosya değil, bir karakter aygıtı";
    if (S_ISBLK(mode))
        return "düz bir dosya değil, bir blok aygıtı";
    return "düz bir dosya değil";
}

} // namespace yoklama::platform
