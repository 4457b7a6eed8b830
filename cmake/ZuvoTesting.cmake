# zuvo_add_test(<name> SOURCES <files...> LIBS <targets...> [DEFINITIONS <NAME=VALUE...>]
#               [DEPENDS <targets...>] [LABELS <labels...>])
# One Qt Test class (or a file with its own main), registered with CTest as <name>. <name>.cpp is the test;
# further SOURCES (a plug-in's dialog, say) are compiled beside it. DEFINITIONS are macros for <name>.cpp
# only (generator expressions allowed); DEPENDS are targets built before the test runs. Widgets run
# offscreen.
#
# The tests of one folder share one program, tests_<folder>: linking is most of the cost of a small
# test, and one link per folder replaces one per test. Their files are compiled in batches (ZUVO_UNITY):
# a generated file includes a few tests, each with main renamed to an entry of its own, so the Qt
# templates and the project's headers they share are compiled once per batch, not once per test. The
# program runs the entry named by its first argument, or by the name it was started under:
# build/tests/<name> is a link to the folder's program, so `build/tests/tst_foo -v2` works as before.
# CTest runs one process per test.
set(ZUVO_TESTING_DIR ${CMAKE_CURRENT_LIST_DIR})
# The most tests in one batch; a folder's tests are spread evenly over as few batches as that allows.
set(ZUVO_TEST_BATCH_SIZE 8)

function(zuvo_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;DEFINITIONS;DEPENDS;LABELS" ${ARGN})
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(program tests_${folder})
    list(FIND T_SOURCES ${name}.cpp at)
    if(at EQUAL -1)
        message(FATAL_ERROR "zuvo_add_test(${name}): ${name}.cpp is not among its SOURCES")
    endif()
    list(REMOVE_AT T_SOURCES ${at})

    get_property(tests DIRECTORY PROPERTY ZUVO_FOLDER_TESTS)
    if(NOT tests)
        # A deferred call reads its arguments when it runs; EVAL fixes the name now.
        cmake_language(EVAL CODE "cmake_language(DEFER CALL zuvo_add_test_program [[${program}]])")
    endif()
    set_property(DIRECTORY APPEND PROPERTY ZUVO_FOLDER_TESTS ${name})
    set_property(DIRECTORY APPEND PROPERTY ZUVO_FOLDER_SOURCES ${T_SOURCES})
    set_property(DIRECTORY APPEND PROPERTY ZUVO_FOLDER_LIBS ${T_LIBS})
    set_property(DIRECTORY APPEND PROPERTY ZUVO_FOLDER_DEPENDS ${T_DEPENDS})
    set_property(DIRECTORY PROPERTY ZUVO_TEST_DEFINITIONS_${name} ${T_DEFINITIONS})

    add_test(NAME ${name} COMMAND ${program} ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
        LABELS "${T_LABELS}")
    # A program on the virtual LAN ends with 77 when tests skipped for want of it (not root).
    if(zuvo_testlan IN_LIST T_LIBS)
        set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
    endif()
endfunction()

# The lines of a batch file that compile one test: its macros, then its file with main renamed.
function(zuvo_test_batch_lines test out)
    get_property(definitions DIRECTORY PROPERTY ZUVO_TEST_DEFINITIONS_${test})
    set(lines "")
    set(undefine "")
    foreach(definition ${definitions})
        if(definition MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=(.*)$")
            string(APPEND lines "#define ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}\n")
            string(APPEND undefine "#undef ${CMAKE_MATCH_1}\n")
        else()
            string(APPEND lines "#define ${definition} 1\n")
            string(APPEND undefine "#undef ${definition}\n")
        endif()
    endforeach()
    string(APPEND lines "#define main zuvoTestEntry_${test}\n"
                        "#include \"${CMAKE_CURRENT_SOURCE_DIR}/${test}.cpp\"\n"
                        "#undef main\n" "${undefine}")
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# Runs at the end of a folder's CMakeLists.txt, once every test of the folder is known.
function(zuvo_add_test_program program)
    get_property(tests DIRECTORY PROPERTY ZUVO_FOLDER_TESTS)
    get_property(sources DIRECTORY PROPERTY ZUVO_FOLDER_SOURCES)
    get_property(libs DIRECTORY PROPERTY ZUVO_FOLDER_LIBS)
    get_property(depends DIRECTORY PROPERTY ZUVO_FOLDER_DEPENDS)
    list(REMOVE_DUPLICATES sources)
    list(REMOVE_DUPLICATES libs)

    set(declarations "")
    set(entries "")
    set(testFiles "")
    foreach(test ${tests})
        string(APPEND declarations "int zuvoTestEntry_${test}(int argc, char** argv);\n")
        string(APPEND entries "    {\"${test}\", zuvoTestEntry_${test}},\n")
        list(APPEND testFiles ${CMAKE_CURRENT_SOURCE_DIR}/${test}.cpp)
    endforeach()
    set(driver ${CMAKE_CURRENT_BINARY_DIR}/${program}_main.cpp)
    configure_file(${ZUVO_TESTING_DIR}/testprogram.cpp.in ${driver} @ONLY)

    list(LENGTH tests count)
    set(size 1)
    if(ZUVO_UNITY)
        math(EXPR batches "(${count} + ${ZUVO_TEST_BATCH_SIZE} - 1) / ${ZUVO_TEST_BATCH_SIZE}")
        math(EXPR size "(${count} + ${batches} - 1) / ${batches}")
    endif()
    set(batchFiles "")
    math(EXPR last "${count} - 1")
    foreach(first RANGE 0 ${last} ${size})
        list(SUBLIST tests ${first} ${size} batch)
        set(content "// Generated by zuvo_add_test: tests of one folder compiled together.\n")
        foreach(test ${batch})
            zuvo_test_batch_lines(${test} lines)
            string(APPEND content "${lines}")
        endforeach()
        list(LENGTH batchFiles number)
        set(file ${CMAKE_CURRENT_BINARY_DIR}/${program}_${number}.cpp)
        file(GENERATE OUTPUT ${file} CONTENT "${content}")
        list(APPEND batchFiles ${file})
    endforeach()

    # The tests' own files are compiled through the batches; in the target they give AUTOMOC the
    # tst_*.moc each includes, and the IDE its files.
    set_source_files_properties(${testFiles} PROPERTIES HEADER_FILE_ONLY ON)
    add_executable(${program} ${driver} ${batchFiles} ${testFiles} ${sources})
    target_link_libraries(${program} PRIVATE zuvo_options Qt6::Test ${libs})
    target_include_directories(${program} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(${program} PRIVATE
        ZUVO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
        ZUVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        ZUVO_BIN_DIR="${ZUVO_BIN_DIR}")
    set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(depends)
        add_dependencies(${program} ${depends})
    endif()
    foreach(test ${tests})
        add_custom_command(TARGET ${program} POST_BUILD
            COMMAND ln -sfn ${program} ${CMAKE_BINARY_DIR}/tests/${test} VERBATIM)
    endforeach()
endfunction()
