# The date and time a build is stamped with (the plug-ins show it): SOURCE_DATE_EPOCH when it
# is set, else the date of the last commit, so that two builds of one source tree carry the
# same stamp whenever and wherever they run. Only a tree without git history falls back to
# the time of configuring.

# Sets `out` to the stamp's seconds since 1970 for the source tree in `sourceDir`.
function(zuvo_build_epoch sourceDir out)
    if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
        set(${out} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
        return()
    endif()
    find_program(ZUVO_GIT git)
    if(ZUVO_GIT)
        execute_process(COMMAND ${ZUVO_GIT} log -1 --format=%ct
                        WORKING_DIRECTORY ${sourceDir}
                        OUTPUT_VARIABLE epoch RESULT_VARIABLE result
                        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(result EQUAL 0 AND epoch MATCHES "^[0-9]+$")
            set(${out} "${epoch}" PARENT_SCOPE)
            return()
        endif()
    endif()
    string(TIMESTAMP epoch "%s" UTC)
    set(${out} "${epoch}" PARENT_SCOPE)
endfunction()

# Sets `dateOut` (YYYY-MM-DD) and `timeOut` (HH:MM:SS, UTC) of `epoch`.
function(zuvo_format_epoch epoch dateOut timeOut)
    # string(TIMESTAMP) formats SOURCE_DATE_EPOCH when it is set; the caller's value is put back.
    set(saved "$ENV{SOURCE_DATE_EPOCH}")
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
    string(TIMESTAMP date "%Y-%m-%d" UTC)
    string(TIMESTAMP time "%H:%M:%S" UTC)
    set(ENV{SOURCE_DATE_EPOCH} "${saved}")
    set(${dateOut} "${date}" PARENT_SCOPE)
    set(${timeOut} "${time}" PARENT_SCOPE)
endfunction()

# Gives `target` ZUVO_BUILD_DATE and ZUVO_BUILD_TIME.
function(zuvo_build_stamp target)
    target_compile_definitions(${target} PRIVATE
        ZUVO_BUILD_DATE="${ZUVO_BUILD_DATE}" ZUVO_BUILD_TIME="${ZUVO_BUILD_TIME}")
endfunction()

if(NOT CMAKE_SCRIPT_MODE_FILE)
    zuvo_build_epoch(${PROJECT_SOURCE_DIR} ZUVO_BUILD_EPOCH)
    zuvo_format_epoch(${ZUVO_BUILD_EPOCH} ZUVO_BUILD_DATE ZUVO_BUILD_TIME)
    message(STATUS "Build stamp: ${ZUVO_BUILD_DATE} ${ZUVO_BUILD_TIME} UTC")
    # A new commit or checkout configures again, so that the stamp follows the tree.
    if(ZUVO_GIT)
        execute_process(COMMAND ${ZUVO_GIT} rev-parse --path-format=absolute --git-path logs/HEAD
                        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                        OUTPUT_VARIABLE headLog RESULT_VARIABLE result
                        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(result EQUAL 0 AND EXISTS "${headLog}")
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${headLog}")
        endif()
    endif()
endif()
