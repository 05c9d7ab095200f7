#include "platform/pause.hpp"

#include <ctime>

namespace platform::detail {

// nanosleep measures on CLOCK_MONOTONIC, steady_clock's clock. (Not clock_nanosleep to an absolute
// deadline: ThreadSanitizer does not intercept it, and would hold back a console interrupt until
// the pause was over.)
void sleep_for(std::chrono::nanoseconds duration) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    const timespec rest{.tv_sec = seconds.count(), .tv_nsec = (duration - seconds).count()};
    nanosleep(&rest, nullptr);
}

}  // namespace platform::detail
