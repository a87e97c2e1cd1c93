# yoklama_windows_resources(<target> <description>): gives a Windows program
# its version details (shown in Explorer's properties, in Turkish) and its
# manifest (run as invoker; the Windows versions it knows).
function(yoklama_windows_resources target description)
    set(YOKLAMA_RES_NAME ${target})
    set(YOKLAMA_RES_DESCRIPTION "${description}")
    set(YOKLAMA_RES_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
    set(YOKLAMA_RES_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
    set(out ${CMAKE_CURRENT_BINARY_DIR}/winres/${target})
    set(YOKLAMA_RES_MANIFEST ${out}/${target}.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/src/winres/program.manifest.in ${YOKLAMA_RES_MANIFEST} @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/src/winres/program.rc.in ${out}/${target}.rc @ONLY)
    target_sources(${target} PRIVATE ${out}/${target}.rc)
    set_property(SOURCE ${out}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS ${YOKLAMA_RES_MANIFEST})
endfunction()
