# The POSIX implementations of the platform interfaces, with the parts every
# platform shares (common/), and what they link. Paths are relative to src/,
# where this file is included.
set(YOKLAMA_PLATFORM_SOURCES
    platform/common/ProfileFile.cpp
    platform/common/ProfileFileImpl.h
    platform/common/SharedFile.cpp
    platform/posix/SharedFile.cpp
    platform/posix/Process.cpp
    platform/posix/RunLock.cpp
    platform/posix/LockedFile.cpp
    platform/posix/SodiumProtection.cpp
    platform/posix/Library.cpp
    platform/posix/RegionalSettings.cpp
    platform/posix/DebugOutput.cpp
    platform/posix/LocalTime.cpp
    platform/posix/ControlHost.cpp
    platform/posix/ProfileFile.cpp
    platform/posix/Ansi.cpp
    platform/posix/FileKind.h
    platform/posix/TimeLocale.h
)
set(YOKLAMA_PLATFORM_LIBS PkgConfig::SODIUM)
