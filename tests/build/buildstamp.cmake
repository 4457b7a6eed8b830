# cmake -DSOURCE_DIR=... -DWORK_DIR=... -P buildstamp.cmake
# Two configurations of a project that takes the build stamp, as two builds would: both carry
# the same stamp, the date of the last commit, or SOURCE_DATE_EPOCH when that is set.
include(${SOURCE_DIR}/cmake/ZuvoBuildStamp.cmake)

function(check actual expected what)
    if(NOT "${actual}" STREQUAL "${expected}")
        message(FATAL_ERROR "${what}: \"${actual}\", expected \"${expected}\"")
    endif()
endfunction()

# The smallest project that stamps like the plug-ins do; it writes its stamp to stamp.txt.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/project)
file(WRITE ${WORK_DIR}/project/CMakeLists.txt "
cmake_minimum_required(VERSION 3.25)
project(stamped NONE)
set(PROJECT_SOURCE_DIR [[${SOURCE_DIR}]])
include([[${SOURCE_DIR}/cmake/ZuvoBuildStamp.cmake]])
file(WRITE \${CMAKE_BINARY_DIR}/stamp.txt \"\${ZUVO_BUILD_DATE} \${ZUVO_BUILD_TIME}\")
")

function(configured_stamp build out)
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/project -B ${WORK_DIR}/${build}
                    RESULT_VARIABLE result OUTPUT_QUIET)
    check("${result}" 0 "configuring ${build}")
    file(READ ${WORK_DIR}/${build}/stamp.txt stamp)
    set(${out} "${stamp}" PARENT_SCOPE)
endfunction()

# SOURCE_DATE_EPOCH wins.
set(ENV{SOURCE_DATE_EPOCH} 1700000000)
configured_stamp(epoch stamp)
check("${stamp}" "2023-11-14 22:13:20" "stamp with SOURCE_DATE_EPOCH")

# Without it, the last commit's date, in every build.
set(ENV{SOURCE_DATE_EPOCH} "")
find_program(GIT git)
execute_process(COMMAND ${GIT} log -1 --format=%ct WORKING_DIRECTORY ${SOURCE_DIR}
                OUTPUT_VARIABLE commit RESULT_VARIABLE result OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT GIT OR NOT result EQUAL 0)
    message(STATUS "no git history: only SOURCE_DATE_EPOCH checked")
    return()
endif()
zuvo_format_epoch(${commit} date time)
configured_stamp(first firstStamp)
configured_stamp(second secondStamp)
check("${firstStamp}" "${date} ${time}" "stamp of the first build")
check("${secondStamp}" "${firstStamp}" "stamp of the second build")
