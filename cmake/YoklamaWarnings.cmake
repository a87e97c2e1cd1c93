# One place for the warning flags every target of ours uses.
add_library(yoklama_warnings INTERFACE)
target_compile_options(yoklama_warnings INTERFACE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
    $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> $<$<CXX_COMPILER_ID:Clang>:-Wshadow-uncaptured-local>)

# Registers a GoogleTest executable with CTest.
#   yoklama_add_test(NAME name SOURCES ... LIBS ... [QT_MAIN|CORE_MAIN] [LABELS ...] [ENV ...])
# QT_MAIN runs the tests inside the application object of the window, CORE_MAIN
# inside a core application object (for the executable's folder and events).
function(yoklama_add_test)
    cmake_parse_arguments(T "QT_MAIN;CORE_MAIN" "NAME" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    if(T_QT_MAIN)
        target_sources(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/QtTestMain.cpp)
        set(main_lib "")
    elseif(T_CORE_MAIN)
        target_sources(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/CoreTestMain.cpp)
        set(main_lib "")
    else()
        set(main_lib GTest::gtest_main)
    endif()
    target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock ${main_lib} yoklama_warnings)
    gtest_discover_tests(${T_NAME}
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENV}")
endfunction()
