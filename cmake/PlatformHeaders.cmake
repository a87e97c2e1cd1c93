# Checks the platform's interface headers for Qt and writes the source that
# compiles them all without Qt.
#   cmake -DSOURCE_DIR=dir -DHEADERS="a.h;b.h" [-DOUTPUT=file.cpp] -P PlatformHeaders.cmake
# HEADERS are relative to SOURCE_DIR. The compile alone catches an include of
# Qt; the scan also catches a forward-declared Qt class, a Qt member behind a
# declaration or a Qt namespace, which would compile without Qt's headers.
if(NOT DEFINED SOURCE_DIR OR NOT DEFINED HEADERS)
    message(FATAL_ERROR "PlatformHeaders.cmake needs SOURCE_DIR and HEADERS")
endif()

# A Qt class, namespace, macro or function, or one of Qt's integer types.
set(qt_name "(Q[A-Z][A-Za-z0-9_]*|Qt[A-Za-z0-9_]*|q[A-Z][A-Za-z0-9_]*|q(sizetype|u?int(8|16|32|64|ptr)?|real)[^A-Za-z0-9_])")
set(found "")
foreach(header IN LISTS HEADERS)
    file(READ "${SOURCE_DIR}/${header}" text)
    # Comments may speak of Qt; code may not.
    string(REGEX REPLACE "//[^\n]*" "" code "${text}")
    string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" code "${code}")
    # List separators of CMake's own would split the names found.
    string(REGEX REPLACE "[][;]" " " code "${code}")
    string(REGEX MATCHALL "(^|[^A-Za-z0-9_])${qt_name}" names "${code}")
    if(names)
        list(TRANSFORM names REPLACE "^[^A-Za-z0-9_]" "")
        list(TRANSFORM names REPLACE "[^A-Za-z0-9_]$" "")
        list(REMOVE_DUPLICATES names)
        list(JOIN names ", " names)
        string(APPEND found "\n  ${header}: ${names}")
    endif()
endforeach()
if(found)
    message(FATAL_ERROR "The platform interfaces take standard types only; Qt belongs in the "
                        "implementations and at the callers' seam:${found}")
endif()

if(DEFINED OUTPUT)
    set(text "// Generated from the list of platform interface headers; compiled without Qt.\n")
    foreach(header IN LISTS HEADERS)
        string(APPEND text "#include \"${header}\"\n")
    endforeach()
    # Rewritten only when the list changes, so an unchanged list compiles nothing again.
    set(old "")
    if(EXISTS "${OUTPUT}")
        file(READ "${OUTPUT}" old)
    endif()
    if(NOT old STREQUAL text)
        file(WRITE "${OUTPUT}" "${text}")
    endif()
endif()
