# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the posix
# thread model: GCC's win32 one has no std::mutex). Programs built with it
# run here under Wine's 64-bit loader.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(YOKLAMA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${YOKLAMA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${YOKLAMA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${YOKLAMA_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${YOKLAMA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's own runtime (libgcc, libstdc++, winpthread) goes into each
# executable: without it Wine, like Windows, refuses to start them (c0000135).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
