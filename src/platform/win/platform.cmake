# The Windows implementations of the platform interfaces, with the parts every
# platform shares (common/), and what they link. Paths are relative to src/,
# where this file is included. Nothing here uses Qt: the folder is built and
# tested on its own as well (tests/windows/).
set(YOKLAMA_PLATFORM_SOURCES
    platform/common/ProfileFile.cpp
    platform/common/ProfileFileImpl.h
    platform/common/SharedFile.cpp
    platform/win/SharedFile.cpp
    platform/win/Process.cpp
    platform/win/RunLock.cpp
    platform/win/LockedFile.cpp
    platform/win/DataProtection.cpp
    platform/win/Library.cpp
    platform/win/RegionalSettings.cpp
    platform/win/DebugOutput.cpp
    platform/win/LocalTime.cpp
    platform/win/Ansi.cpp
    platform/win/ProfileFile.cpp
    platform/win/ControlHost.cpp
    platform/win/ComObject.cpp
    platform/win/ComObject.h
    platform/win/ControlSite.cpp
    platform/win/ControlSite.h
    platform/win/Variant.cpp
    platform/win/Variant.h
    platform/win/FileKind.h
    platform/win/WinText.h
)
set(YOKLAMA_PLATFORM_LIBS crypt32 bcrypt ole32 oleaut32 uuid shell32)
# Wide-character Windows calls, and windows.h without min/max and without the
# rarely used parts.
set(YOKLAMA_PLATFORM_DEFINITIONS UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
