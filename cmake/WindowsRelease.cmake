# What the Windows release ships, as install rules: scripts/package-windows.sh
# stages it with
#   cmake --install build/windows-i686-gui --prefix STAGE --strip
# and makes the installer and the zip of that folder. Shipped: yoklama.exe
# (a build with the window), yoklama-cli.exe, the documents, the task of the
# nightly collection, the license texts of Qt, which is linked statically
# under the LGPL v3, and KAYNAKLAR.txt, which says where its sources are and
# how to relink. Never shipped: the build's stand-ins for the makers'
# components (yoklama_standin_*.dll, FKAttend.dll), which have no rule here.
include(${PROJECT_SOURCE_DIR}/cmake/WindowsText.cmake)

set(shipped yoklama-cli)
if(TARGET yoklama)
    list(PREPEND shipped yoklama)
endif()
install(TARGETS ${shipped} RUNTIME DESTINATION .)

# yoklama_install_text(FROM TO): a text file in Windows' form (WindowsText.cmake).
function(yoklama_install_text from to)
    install(CODE "include(\"${PROJECT_SOURCE_DIR}/cmake/WindowsText.cmake\")
windows_text(\"${from}\" \"${to}\")")
endfunction()

yoklama_install_text(${PROJECT_SOURCE_DIR}/README.md README.md)
foreach(doc IN ITEMS windows-guide.md windows.md schedule.md)
    yoklama_install_text(${PROJECT_SOURCE_DIR}/docs/${doc} docs/${doc})
endforeach()
# Qt's copyright file covers the whole qt6-base source of this version, the
# third-party code in it included (scripts/package-windows.sh checks that the
# installed Qt is the version of the Qt for Windows).
yoklama_install_text(/usr/share/common-licenses/LGPL-3 lisanslar/LGPL-3.txt)
yoklama_install_text(/usr/share/common-licenses/GPL-3 lisanslar/GPL-3.txt)
yoklama_install_text(/usr/share/doc/libqt6core6/copyright lisanslar/Qt-telif.txt)
# Written by the Task Scheduler's export in its own encoding: as it is.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/yoklama-gece.xml DESTINATION . OPTIONAL)

# KAYNAKLAR.txt names the Qt the programs are linked with (a cache folder of
# scripts/build-qt-windows.sh, which records Debian's patches it applied), the
# options it was configured with and the compiler. A Qt from elsewhere has no
# such record: that build makes no release.
get_filename_component(qt_prefix "${Qt6_DIR}/../../.." ABSOLUTE)
get_filename_component(qt_folder "${qt_prefix}" NAME)
if(EXISTS "${qt_prefix}/debian-patches-applied.txt"
   AND qt_folder MATCHES "^qt-(.+)-(i686|x86_64)-(core|full)-[0-9a-f]+$")
    set(VERSION ${PROJECT_VERSION})
    set(QT_VERSION ${CMAKE_MATCH_1})
    string(REGEX REPLACE "[+-].*$" "" QT_VERSION_UPSTREAM "${QT_VERSION}")
    file(STRINGS "${qt_prefix}/debian-patches-applied.txt" patches)
    list(TRANSFORM patches PREPEND "  ")
    list(JOIN patches "\n" QT_PATCHES)
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/qt-configure-options.sh
                    OUTPUT_VARIABLE QT_CONFIGURE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} --version OUTPUT_VARIABLE compiler_text)
    string(REGEX REPLACE "\n.*" "" compiler_text "${compiler_text}")
    string(REPLACE "_" "-" compiler_package "g++-mingw-w64-${CMAKE_SYSTEM_PROCESSOR}-posix")
    execute_process(COMMAND dpkg-query -W -f=\${Version} ${compiler_package}
                    OUTPUT_VARIABLE compiler_package_version)
    set(COMPILER "${compiler_text} (${compiler_package} ${compiler_package_version})")
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/KAYNAKLAR.txt ${CMAKE_BINARY_DIR}/release/KAYNAKLAR.txt
                   @ONLY)
    yoklama_install_text(${CMAKE_BINARY_DIR}/release/KAYNAKLAR.txt KAYNAKLAR.txt)
    # Read again when these change.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${qt_prefix}/debian-patches-applied.txt"
                                                                   ${PROJECT_SOURCE_DIR}/scripts/build-qt-windows.sh)
else()
    message(STATUS "No release: the Qt in ${qt_prefix} is not one of scripts/build-qt-windows.sh")
endif()
