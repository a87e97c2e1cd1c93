# Text files go out as UTF-8 with a signature and CR LF line ends, which every
# Windows editor reads so.
#   windows_text(FROM TO)      in a script or at install time (TO relative to
#                              the installation prefix there)
#   cmake -DFROM=... -DTO=... -P cmake/WindowsText.cmake
function(windows_text from to)
    file(READ "${from}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    # A last line without its line end keeps none, as its CR is added still.
    if(NOT text STREQUAL "" AND NOT text MATCHES "\n$")
        string(APPEND text "\r")
    endif()
    if(NOT IS_ABSOLUTE "${to}")
        set(to "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${to}")
        message(STATUS "Installing: ${to}")
    endif()
    get_filename_component(folder "${to}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    string(ASCII 239 187 191 signature)
    file(WRITE "${to}" "${signature}${text}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED FROM AND DEFINED TO)
    windows_text("${FROM}" "${TO}")
endif()
