# The static checks as tests labelled lint, one per tool, run by cmake/lint.sh on this tree's
# compile database: ctest -L lint runs them all, and a failing one names its tool.
find_program(WORD_RELAY_BASH bash REQUIRED)
foreach(check format tidy cppcheck)
    add_test(NAME lint.${check}
             COMMAND ${WORD_RELAY_BASH} ${PROJECT_SOURCE_DIR}/cmake/lint.sh ${PROJECT_BINARY_DIR}
                     ${check})
    set_tests_properties(lint.${check} PROPERTIES LABELS lint TIMEOUT 600)
endforeach()
# clang-tidy keeps every core busy; alone, it leaves the timings of the other tests undisturbed.
set_tests_properties(lint.tidy PROPERTIES RUN_SERIAL TRUE)
