# kalvo_add_test(name SOURCES a.cpp ... [GUI])
# Every test runs through run_test.sh, which gives it a fresh HOME and XDG folders,
# TZ=UTC and a fixed locale, so that no test touches the real user folders.
function(kalvo_add_test name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    if(ARG_GUI)
        target_link_libraries(${name} PRIVATE kalvo_ui Qt6::Test)
    else()
        target_link_libraries(${name} PRIVATE kalvo_core Qt6::Test)
    endif()
    target_compile_definitions(${name} PRIVATE
        KALVO_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
        KALVO_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
    add_test(NAME ${name}
        COMMAND ${CMAKE_SOURCE_DIR}/cmake/run_test.sh $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
        TIMEOUT 300)
endfunction()
