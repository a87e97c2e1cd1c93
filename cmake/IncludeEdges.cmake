# Checks that every include between the folders under src/ follows one of the
# allowed edges below, so an arrow that runs up (the platform including the
# commands, the host knowing a driver) fails the build.
#   cmake -DSOURCE_DIR=dir [-DSTAMP=file] -P IncludeEdges.cmake
# SOURCE_DIR is the src/ folder. A file's folder is the longest folder path of
# the table that holds it (drivers/m1/ belongs to drivers); the same goes for
# the folder an include names. Includes within one folder are always allowed.

# Each row: a folder, then the folders its files may include. The layers run
# app/cli -> commands -> drivers -> collect/convert -> host -> settings ->
# platform; a layer may reach any layer below it, never one above.
set(edges
    "app:       widgets commands drivers convert collect host settings platform qtconvert"
    "cli:       commands drivers convert collect host settings platform qtconvert"
    "commands:  drivers convert collect host settings platform qtconvert"
    "drivers:   collect host settings platform qtconvert"
    "convert:   collect host settings platform qtconvert"
    "collect:   host settings platform qtconvert"
    "host:      settings platform qtconvert"
    "settings:  platform qtconvert"
    "widgets:   qtconvert"
    "platform/posix: platform qtconvert"
    "platform/win:   platform qtconvert"
    "platform:"
    "qtconvert:"
)

cmake_policy(VERSION 3.20)

if(NOT DEFINED SOURCE_DIR)
    message(FATAL_ERROR "IncludeEdges.cmake needs SOURCE_DIR")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
if(NOT files)
    message(FATAL_ERROR "No source file under ${SOURCE_DIR}")
endif()

set(folders "")
foreach(row IN LISTS edges)
    string(REGEX MATCH "^([^:]+):(.*)$" _ "${row}")
    set(folder "${CMAKE_MATCH_1}")
    string(STRIP "${CMAKE_MATCH_2}" targets)
    string(REGEX REPLACE " +" ";" targets "${targets}")
    list(APPEND folders "${folder}")
    string(REPLACE "/" "_" key "${folder}")
    set(allowed_${key} "${targets}")
endforeach()

# The table's folder that holds a path (relative to SOURCE_DIR), or "" when
# none does.
function(folder_of path out)
    set(best "")
    foreach(folder IN LISTS folders)
        string(LENGTH "${folder}" n)
        string(LENGTH "${best}" b)
        if(path MATCHES "^${folder}/" AND n GREATER b)
            set(best "${folder}")
        endif()
    endforeach()
    set(${out} "${best}" PARENT_SCOPE)
endfunction()

list(SORT files)
set(found "")
foreach(file IN LISTS files)
    folder_of("${file}" from)
    if(from STREQUAL "")
        string(APPEND found "\n  ${file}: its folder is not in the table of cmake/IncludeEdges.cmake")
        continue()
    endif()
    string(REPLACE "/" "_" key "${from}")
    file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/[^\"]+\"")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
        folder_of("${included}" to)
        if(to STREQUAL from)
            continue()
        endif()
        if(to STREQUAL "")
            string(APPEND found "\n  ${file}: includes \"${included}\", which is in no folder of the table")
        elseif(NOT to IN_LIST allowed_${key})
            string(APPEND found "\n  ${file}: ${from} may not include ${to} (\"${included}\")")
        endif()
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR "An include runs against the layers (cmake/IncludeEdges.cmake):${found}")
endif()

if(DEFINED STAMP)
    file(TOUCH "${STAMP}")
endif()
