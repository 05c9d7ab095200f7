# The static checks as tests labelled lint, one per tool, run by cmake/lint.sh: ctest -L lint runs
# them all, and a failing one names its tool. lint.trees first configures the trees whose compile
# databases clang-tidy and cppcheck read.
find_program(WORD_RELAY_BASH bash REQUIRED)
foreach(step trees format tidy cppcheck)
    add_test(NAME lint.${step}
             COMMAND ${WORD_RELAY_BASH} ${PROJECT_SOURCE_DIR}/cmake/lint.sh ${PROJECT_BINARY_DIR}
                     ${step})
    set_tests_properties(lint.${step} PROPERTIES LABELS lint TIMEOUT 600)
endforeach()
set_tests_properties(lint.trees PROPERTIES FIXTURES_SETUP lint_trees)
set_tests_properties(lint.tidy lint.cppcheck PROPERTIES FIXTURES_REQUIRED lint_trees)
# clang-tidy keeps every core busy; alone, it leaves the timings of the other tests undisturbed.
set_tests_properties(lint.tidy PROPERTIES RUN_SERIAL TRUE)
