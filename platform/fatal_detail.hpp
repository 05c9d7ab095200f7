#pragma once

// Between the portable and the platform's halves of process start and fatal errors.

#include <string_view>

namespace platform::detail {

// How the platform ends a line on standard error.
extern const std::string_view standard_error_line_end;

// Makes exhausted memory and uncaught exceptions end the process through `fatal`.
void end_fatal_errors_through_fatal();

// One write of `line` to standard error, then the end of the process with status 2.
[[noreturn]] void end_on_fatal_error(std::string_view line) noexcept;

}  // namespace platform::detail
