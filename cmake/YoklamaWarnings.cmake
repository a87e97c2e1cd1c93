# One place for the warning flags every target of ours uses.
add_library(yoklama_warnings INTERFACE)
target_compile_options(yoklama_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor)

# Registers a GoogleTest executable with CTest.
#   yoklama_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [ENV ...])
function(yoklama_add_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main yoklama_warnings)
    gtest_discover_tests(${T_NAME}
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENV}")
endfunction()
