# Compile options that every target of the project shares.
add_library(word_relay_options INTERFACE)
target_compile_options(word_relay_options INTERFACE -Wall -Wextra -Wpedantic -Wconversion -Wshadow)
if(WORD_RELAY_WERROR)
    target_compile_options(word_relay_options INTERFACE -Werror)
endif()
target_include_directories(word_relay_options INTERFACE ${PROJECT_SOURCE_DIR})
