# The program, and the unit tests once they exist, under valgrind's two thread checkers as tests
# labelled valgrind. Valgrind sees locks and threads through the C library's shared objects, so the
# tree needs WORD_RELAY_STATIC off (the valgrind preset).
find_program(WORD_RELAY_VALGRIND_PROGRAM valgrind REQUIRED)
if(WORD_RELAY_STATIC)
    message(FATAL_ERROR "WORD_RELAY_VALGRIND needs WORD_RELAY_STATIC=OFF")
endif()

# They follow locks and condition variables, not atomics: every channel waiter sleeps at once.
target_compile_definitions(word_relay_options INTERFACE PLATFORM_CHANNEL_NO_AWAKE_WAIT)

set(helgrind_options --tool=helgrind)
# The channel's waiters live on their threads' stacks, so DRD is asked to watch stacks too.
set(drd_options --tool=drd --check-stack-var=yes)
set(programs word_relay)
if(TARGET unit_tests)
    list(APPEND programs unit_tests)
endif()

foreach(checker helgrind drd)
    foreach(program IN LISTS programs)
        add_test(NAME valgrind.${checker}.${program}
                 COMMAND ${WORD_RELAY_VALGRIND_PROGRAM} ${${checker}_options} --error-exitcode=66
                         --suppressions=${PROJECT_SOURCE_DIR}/cmake/valgrind.supp
                         $<TARGET_FILE:${program}>)
        set_tests_properties(valgrind.${checker}.${program}
                             PROPERTIES LABELS valgrind TIMEOUT 300)
    endforeach()
endforeach()
