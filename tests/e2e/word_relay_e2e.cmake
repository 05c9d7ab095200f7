# word_relay_add_e2e_tests(PREFIX <name> PROGRAM <path> [LAUNCHER <command>...]
#                          TARGET linux|windows [SANITIZED] [EXCLUDE <tag>...]
#                          [CASES <file> CLASS <test class>] [LABELS <label>...] [RUN_SERIAL]
#                          [TIMEOUT <seconds>])
#
# Registers each end-to-end case that applies to the target as its own test, <name>.<case>, which
# runs PROGRAM, after LAUNCHER if given (e.g. the Wine loader; its words are joined with spaces, so
# none may hold one). The cases and their tags are the table CASES in test_word_relay.py, or in
# the file CASES beside it whose test class is CLASS: a case is registered when it has the
# target's tag (linux or windows) and none of the tags excluded. SANITIZED, for a program built
# with a sanitizer, excludes the tag static. On windows the cases read standard output from a
# pipe, since a socket may not serve as one there. Each test has the labels e2e, the target and
# LABELS; RUN_SERIAL runs each alone, for cases that load the whole machine; TIMEOUT defaults to
# 120 s.
find_package(Python3 3.11 COMPONENTS Interpreter REQUIRED)
# The interpreter itself, not a shim in front of it: a version manager's may take most of a second
# to start, on every test.
execute_process(
    COMMAND ${Python3_EXECUTABLE} -c "import sys; print(sys.executable)"
    OUTPUT_VARIABLE WORD_RELAY_PYTHON OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

function(word_relay_add_e2e_tests)
    cmake_parse_arguments(PARSE_ARGV 0 arg "SANITIZED;RUN_SERIAL"
                          "PREFIX;PROGRAM;TARGET;CASES;CLASS;TIMEOUT" "LAUNCHER;EXCLUDE;LABELS")
    if(NOT arg_PREFIX OR NOT arg_PROGRAM OR NOT arg_TARGET MATCHES "^(linux|windows)$")
        message(FATAL_ERROR "word_relay_add_e2e_tests: PREFIX, PROGRAM, TARGET linux|windows")
    endif()
    if(arg_CASES AND NOT arg_CLASS)
        message(FATAL_ERROR "word_relay_add_e2e_tests: CASES needs CLASS")
    endif()
    if(NOT arg_CASES)
        set(arg_CASES test_word_relay.py)
        set(arg_CLASS RelayTest)
    endif()
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT 120)
    endif()
    set(cases_file ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${arg_CASES})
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
    set(labels e2e ${arg_TARGET} ${arg_LABELS})
    foreach(case IN LISTS cases)
        set(test ${arg_PREFIX}.${case})
        add_test(NAME ${test}
                 COMMAND ${WORD_RELAY_PYTHON} -B ${cases_file} -v ${arg_CLASS}.test_${case})
        set_tests_properties(${test} PROPERTIES
            ENVIRONMENT "${environment}"
            LABELS "${labels}"
            RUN_SERIAL ${arg_RUN_SERIAL}
            TIMEOUT ${arg_TIMEOUT})
        if(arg_SANITIZED)
            # ThreadSanitizer's exit otherwise waits a second for the other threads, which then go
            # on writing after an interrupt.
            set_tests_properties(${test} PROPERTIES
                ENVIRONMENT_MODIFICATION "TSAN_OPTIONS=string_append::atexit_sleep_ms=0")
        endif()
    endforeach()
endfunction()
