# kalvo_add_test(name SOURCES a.cpp ... [GUI] [WINDOW_MANAGER])
# Every test runs through run_test.sh, which gives it a fresh HOME and XDG folders,
# TZ=UTC and a fixed locale, so that no test touches the real user folders. A
# WINDOW_MANAGER test shows its windows on an X server of its own under a window manager
# that frames them, where a GUI test draws them offscreen.
function(kalvo_add_test name)
    cmake_parse_arguments(ARG "GUI;WINDOW_MANAGER" "" "SOURCES" ${ARGN})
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
    set(command ${CMAKE_SOURCE_DIR}/cmake/run_test.sh $<TARGET_FILE:${name}>)
    if(ARG_WINDOW_MANAGER)
        list(PREPEND command ${CMAKE_SOURCE_DIR}/cmake/run_under_wm.sh)
    endif()
    add_test(NAME ${name} COMMAND ${command})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
        TIMEOUT 300)
    if(ARG_WINDOW_MANAGER)
        # The wrapper's word for a machine that cannot start an X server or window manager.
        set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
    endif()
endfunction()
