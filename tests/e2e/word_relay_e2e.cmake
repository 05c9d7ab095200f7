# word_relay_add_e2e_tests(PREFIX <name> PROGRAM <path> [LAUNCHER <command>...]
#                          TARGET linux|windows [SANITIZED] [EXCLUDE <tag>...])
#
# Registers each end-to-end case that applies to the target as its own test, <name>.<case>, which
# runs PROGRAM, after LAUNCHER if given (e.g. the Wine loader; its words are joined with spaces, so
# none may hold one). The cases and their tags are the table CASES in test_word_relay.py: a case
# is registered when it has the target's tag (linux or windows) and none of the tags excluded.
# SANITIZED, for a program built with a sanitizer, excludes the tag static. On windows the cases
# read standard output from a pipe, since a socket may not serve as one there.
find_package(Python3 3.11 COMPONENTS Interpreter REQUIRED)
# The interpreter itself, not a shim in front of it: a version manager's may take most of a second
# to start, on every test.
execute_process(
    COMMAND ${Python3_EXECUTABLE} -c "import sys; print(sys.executable)"
    OUTPUT_VARIABLE WORD_RELAY_PYTHON OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

function(word_relay_add_e2e_tests)
    cmake_parse_arguments(PARSE_ARGV 0 arg "SANITIZED" "PREFIX;PROGRAM;TARGET" "LAUNCHER;EXCLUDE")
    if(NOT arg_PREFIX OR NOT arg_PROGRAM OR NOT arg_TARGET MATCHES "^(linux|windows)$")
        message(FATAL_ERROR "word_relay_add_e2e_tests: PREFIX, PROGRAM, TARGET linux|windows")
    endif()
    set(cases_file ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/test_word_relay.py)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${cases_file})
    set(exclude ${arg_EXCLUDE})
    if(arg_SANITIZED)
        list(APPEND exclude static)
    endif()
    execute_process(
        COMMAND ${WORD_RELAY_PYTHON} -B ${cases_file} --list ${arg_TARGET} --exclude ${exclude}
        OUTPUT_VARIABLE cases OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" cases "${cases}")

    if(arg_TARGET STREQUAL "windows")
        set(capture pipe)
    else()
        set(capture records)
    endif()
    list(JOIN arg_LAUNCHER " " launcher)
    set(environment
        WORD_RELAY_PROGRAM=${arg_PROGRAM}
        WORD_RELAY_LAUNCHER=${launcher}
        WORD_RELAY_CAPTURE=${capture})
    foreach(case IN LISTS cases)
        set(test ${arg_PREFIX}.${case})
        add_test(NAME ${test}
                 COMMAND ${WORD_RELAY_PYTHON} -B ${cases_file} -v RelayTest.test_${case})
        set_tests_properties(${test} PROPERTIES
            ENVIRONMENT "${environment}"
            LABELS "e2e;${arg_TARGET}"
            TIMEOUT 120)
        if(arg_SANITIZED)
            # ThreadSanitizer's exit otherwise waits a second for the other threads, which then go
            # on writing after an interrupt.
            set_tests_properties(${test} PROPERTIES
                ENVIRONMENT_MODIFICATION "TSAN_OPTIONS=string_append::atexit_sleep_ms=0")
        endif()
    endforeach()
endfunction()
