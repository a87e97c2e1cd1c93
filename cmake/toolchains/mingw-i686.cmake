# Cross-compiling for 32-bit Windows with Debian's MinGW-w64 (the posix
# thread model: GCC's win32 one has no std::mutex). The makers' controls and
# library are 32-bit and only a 32-bit process can load them: this is the
# build users install. Programs built with it run here through
# tools/wine32/wine32 (Wine's 32-bit loader under qemu-i386).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(YOKLAMA_MINGW_TRIPLET i686-w64-mingw32)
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

# The runner is tools/wine32/wine32 of the clone this file is in. A copy of this
# file kept elsewhere (a Qt installation keeps one) looks for it in the
# project being configured and the folders above it.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    get_filename_component(_yoklama_dir "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
    if(NOT EXISTS "${_yoklama_dir}/tools/wine32/wine32")
        set(_yoklama_dir "${CMAKE_SOURCE_DIR}")
        while(_yoklama_dir AND NOT EXISTS "${_yoklama_dir}/tools/wine32/wine32")
            get_filename_component(_yoklama_parent "${_yoklama_dir}" DIRECTORY)
            if(_yoklama_parent STREQUAL _yoklama_dir)
                set(_yoklama_dir "")
            else()
                set(_yoklama_dir "${_yoklama_parent}")
            endif()
        endwhile()
    endif()
    if(_yoklama_dir)
        set(CMAKE_CROSSCOMPILING_EMULATOR "${_yoklama_dir}/tools/wine32/wine32")
    endif()
endif()
