# zuvo_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# One Qt Test executable per test file, registered with CTest. Widgets run offscreen.
function(zuvo_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE zuvo_options Qt6::Test ${T_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_compile_definitions(${name} PRIVATE
        ZUVO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
        ZUVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        ZUVO_BIN_DIR="${ZUVO_BIN_DIR}")
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
        LABELS "${T_LABELS}")
    # A program on the virtual LAN ends with 77 when tests skipped for want of it (not root).
    if(zuvo_testlan IN_LIST T_LIBS)
        set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
    endif()
endfunction()
