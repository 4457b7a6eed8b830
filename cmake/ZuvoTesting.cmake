# zuvo_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# One Qt Test class (or a file with its own main), registered with CTest as <name>. Widgets run
# offscreen.
#
# The tests of one folder share one program, tests_<folder>: linking is most of the cost of a small
# test, and one link per folder replaces one per test. <name> is an object library that takes
# target_compile_definitions(), target_link_libraries() and add_dependencies() as an executable did.
# Each test's main() becomes an entry of its own when the program is linked (objcopy renames the
# symbol in the test's objects: a macro named main would void the precompiled header); the program runs the entry
# named by its first argument, or by the name it was started under: build/tests/<name> is a link to
# the folder's program, so `build/tests/tst_foo -v2` works as before. CTest runs one process per test.
set(ZUVO_TESTING_DIR ${CMAKE_CURRENT_LIST_DIR})

function(zuvo_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(program tests_${folder})

    add_library(${name} OBJECT ${T_SOURCES})
    target_link_libraries(${name} PUBLIC zuvo_options Qt6::Test ${T_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(${name} PRIVATE
        ZUVO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
        ZUVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        ZUVO_BIN_DIR="${ZUVO_BIN_DIR}")
    get_property(tests DIRECTORY PROPERTY ZUVO_FOLDER_TESTS)
    if(NOT tests)
        # A deferred call reads its arguments when it runs; EVAL fixes the name now.
        cmake_language(EVAL CODE "cmake_language(DEFER CALL zuvo_add_test_program [[${program}]])")
    endif()
    set_property(DIRECTORY APPEND PROPERTY ZUVO_FOLDER_TESTS ${name})

    add_test(NAME ${name} COMMAND ${program} ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
        LABELS "${T_LABELS}")
    # A program on the virtual LAN ends with 77 when tests skipped for want of it (not root).
    if(zuvo_testlan IN_LIST T_LIBS)
        set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
    endif()
endfunction()

# Runs at the end of a folder's CMakeLists.txt, once every test of the folder is known.
function(zuvo_add_test_program program)
    get_property(tests DIRECTORY PROPERTY ZUVO_FOLDER_TESTS)
    set(declarations "")
    set(entries "")
    foreach(test ${tests})
        string(APPEND declarations "extern \"C\" int zuvoTestEntry_${test}(int argc, char** argv);\n")
        string(APPEND entries "    {\"${test}\", zuvoTestEntry_${test}},\n")
    endforeach()
    set(driver ${CMAKE_CURRENT_BINARY_DIR}/${program}_main.cpp)
    configure_file(${ZUVO_TESTING_DIR}/testprogram.cpp.in ${driver} @ONLY)

    add_executable(${program} ${driver})
    target_link_libraries(${program} PRIVATE ${tests})
    set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests AUTOMOC OFF)
    foreach(test ${tests})
        add_custom_command(TARGET ${program} PRE_LINK
            COMMAND ${ZUVO_TESTING_DIR}/rename-test-main.sh zuvoTestEntry_${test} $<TARGET_OBJECTS:${test}>
            COMMAND_EXPAND_LISTS VERBATIM)
        add_custom_command(TARGET ${program} POST_BUILD
            COMMAND ln -sfn ${program} ${CMAKE_BINARY_DIR}/tests/${test} VERBATIM)
    endforeach()
endfunction()
