# Checks that every include between the folders under src/ follows one of the
# allowed edges below, so an arrow that runs up (the platform including the
# runs, the host knowing a driver) fails the build.
#   cmake -DSOURCE_DIR=dir [-DSTAMP=file] -P IncludeEdges.cmake
# SOURCE_DIR is the src/ folder. Every C or C++ file is read, whatever its
# extension, and every include in it, quoted or angled, that names one of our
# folders. A file's folder is the longest folder of the table that holds it;
# the same goes for the folder an include names. Includes within one folder
# are always allowed; a path through . or .. is refused.

# Each row: a folder, then the folders its files may include. The layers run
# app/cli -> runs -> drivers -> collect/convert -> host -> settings ->
# platform; a layer may reach any layer below it, never one above. A row
# "drivers/*" stands for each folder under drivers/ (one a model): those may
# use drivers/ but not each other, and only drivers/ (the registry) reaches
# them. platform/common holds what the platform folders share: only they reach
# it, and it reaches no Qt conversion, since the Windows build has no Qt.
set(edges
    "app:       widgets language runs drivers convert collect host settings platform qtpath"
    "cli:       language runs drivers convert collect host settings platform qtpath"
    "runs:      drivers convert collect host settings platform qtpath"
    "drivers:   drivers/* collect host settings platform qtpath"
    "drivers/*: drivers collect host settings platform qtpath"
    "convert:   collect host settings platform qtpath"
    "collect:   host settings platform qtpath"
    "host:      settings platform qtpath"
    "settings:  platform qtpath"
    "widgets:   qtpath"
    "language:  platform"
    "platform/posix:  platform platform/common qtpath"
    "platform/win:    platform platform/common qtpath"
    "platform/common: platform"
    "platform:"
    "qtpath:"
)

cmake_policy(VERSION 3.20)

if(NOT DEFINED SOURCE_DIR)
    message(FATAL_ERROR "IncludeEdges.cmake needs SOURCE_DIR")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
# Every C and C++ source and header, whatever its extension.
file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
list(FILTER files INCLUDE REGEX "\\.([hH]|[cC]|hh|hpp|hxx|h\\+\\+|inl|ipp|tpp|cc|cpp|cxx|c\\+\\+)$")
if(NOT files)
    message(FATAL_ERROR "No source file under ${SOURCE_DIR}")
endif()

set(rows "")
foreach(row IN LISTS edges)
    string(REGEX MATCH "^([^:]+):(.*)$" _ "${row}")
    set(row_key "${CMAKE_MATCH_1}")
    string(STRIP "${CMAKE_MATCH_2}" targets)
    string(REGEX REPLACE " +" ";" targets "${targets}")
    list(APPEND rows "${row_key}")
    string(MAKE_C_IDENTIFIER "${row_key}" id)
    set(allowed_${id} "${targets}")
endforeach()

# The folder of the table that holds a path (relative to SOURCE_DIR) and the
# row that governs it, or "" for both when none does. The longest folder wins:
# drivers/m1/TSBXPC.h is in drivers/m1 (row drivers/*), drivers/ControlSteps.h
# in drivers.
function(folder_of path folder_out row_out)
    set(best "")
    set(best_row "")
    foreach(row_key IN LISTS rows)
        if(row_key MATCHES "^(.+)/\\*$")
            set(base "${CMAKE_MATCH_1}")
            if(path MATCHES "^${base}/([^/]+)/")
                set(candidate "${base}/${CMAKE_MATCH_1}")
            else()
                continue()
            endif()
        elseif(path MATCHES "^${row_key}/")
            set(candidate "${row_key}")
        else()
            continue()
        endif()
        string(LENGTH "${candidate}" n)
        string(LENGTH "${best}" b)
        if(n GREATER b)
            set(best "${candidate}")
            set(best_row "${row_key}")
        endif()
    endforeach()
    set(${folder_out} "${best}" PARENT_SCOPE)
    set(${row_out} "${best_row}" PARENT_SCOPE)
endfunction()

list(SORT files)
set(found "")
foreach(file IN LISTS files)
    folder_of("${file}" from from_row)
    if(from STREQUAL "")
        string(APPEND found "\n  ${file}: its folder is not in the table of cmake/IncludeEdges.cmake")
        continue()
    endif()
    string(MAKE_C_IDENTIFIER "${from_row}" id)
    file(READ "${SOURCE_DIR}/${file}" text)
    # A block comment may hold an include that is not one; a line comment
    # cannot start a directive, so the pattern below skips those by itself.
    string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" text "${text}")
    # List separators of CMake's own would split the lines found.
    string(REPLACE ";" " " text "${text}")
    string(REGEX MATCHALL "(^|\n)[ \t]*#[ \t]*(include_next|include|import)[ \t]*(\"[^\"\n]*\"|<[^>\n]*>)"
           directives "${text}")
    foreach(directive IN LISTS directives)
        string(REGEX REPLACE "^.*[\"<]([^\">]*)[\">]$" "\\1" included "${directive}")
        string(REGEX REPLACE "/+" "/" included "${included}")
        set(angled FALSE)
        if(directive MATCHES ">$")
            set(angled TRUE)
        endif()
        folder_of("${included}" to to_row)
        # A library's or the system's header in angle brackets is not ours.
        if(angled AND to STREQUAL "" AND NOT included MATCHES "(^|/)\\.\\.?/")
            continue()
        endif()
        # Our headers are named from src/ down: a path that climbs or stays
        # put could name any folder.
        if(included MATCHES "(^|/)\\.\\.?/")
            string(APPEND found "\n  ${file}: \"${included}\" names a folder through . or ..; name it from src/")
            continue()
        endif()
        if(NOT included MATCHES "/")
            continue()
        endif()
        if(to STREQUAL from)
            continue()
        endif()
        if(to STREQUAL "")
            string(APPEND found "\n  ${file}: includes \"${included}\", which is in no folder of the table")
        elseif(NOT to_row IN_LIST allowed_${id})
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
