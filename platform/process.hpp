#pragma once

// Process start and end.
//
// Start: before any global of a translation unit that includes this header gets its value, the
// process is set up once. A console interrupt then ends it at once with status 2, writing
// nothing; a failure of standard output becomes an error of the write, never a signal; standard
// output is obtained for every later print; and a fatal error of the platform ends it through
// `fatal`.
//
// End: returning from `main` exits at once with status 0, while other threads may still be blocked;
// whatever those threads use must therefore never be destroyed.

#include <string_view>

namespace platform {

struct process_start {
    process_start() noexcept;
};

// An inline variable defined before a global in a translation unit is initialised before it.
inline const process_start started;

// Ends the process on a fatal error of the platform (memory exhausted, a thread that cannot start):
// writes one line naming it to standard error and exits with status 2, without unwinding and
// without a core dump.
[[noreturn]] void fatal(std::string_view problem) noexcept;

}  // namespace platform
