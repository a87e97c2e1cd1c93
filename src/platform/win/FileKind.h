#pragma once

#include <windows.h>

namespace yoklama::platform::win {

// What an open file that should be a regular file is instead, in the
// operator's words (UTF-8), with the same wording as on other systems:
// "normal bir dosya değil (klasör)"; nullptr for a file on a disk.
inline const char* notRegularFileReason(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(file, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return "normal bir dosya değil (klasör)";
    switch (GetFileType(file)) {
    case FILE_TYPE_DISK:
        return nullptr;
    case FILE_TYPE_CHAR:
        return "normal bir dosya değil (karakter aygıtı)";
    case FILE_TYPE_PIPE:
        return "normal bir dosya değil (FIFO)";
    default:
        return "normal bir dosya değil (bilinmeyen tür)";
    }
}

// Whether the system takes the path for one of its devices (CON, NUL, COM1,
// …), which it does in any folder. The console cannot even be opened to be
// looked at without asking to read or write it, so the system's own rule
// (which Windows versions differ on) decides where the path cannot be opened.
inline bool namesADevice(const wchar_t* path) {
    using IsDosDeviceName = ULONG(WINAPI*)(PCWSTR);
    static const auto isDevice = reinterpret_cast<IsDosDeviceName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlIsDosDeviceName_U")));
    return isDevice != nullptr && isDevice(path) != 0;
}

// Opens whatever is at the path only to look at it: no access asked, every
// sharing allowed, folders too, so nothing else is disturbed or waited for.
inline HANDLE openToLookAt(const wchar_t* path) {
    return CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

} // namespace yoklama::platform::win
