#include "platform/pause.hpp"

#include <ctime>

namespace platform {

void pause(std::chrono::nanoseconds duration) {
    using std::chrono::steady_clock;  // CLOCK_MONOTONIC, the clock nanosleep measures on
    const steady_clock::time_point deadline = steady_clock::now() + duration;
    // A signal cuts a sleep short, so sleep again for the rest until the clock says the deadline
    // has passed. (Not clock_nanosleep to an absolute deadline: ThreadSanitizer does not intercept
    // it, and would hold back a console interrupt until the pause was over.)
    for (auto left = duration; left.count() > 0; left = deadline - steady_clock::now()) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const timespec rest{.tv_sec = seconds.count(), .tv_nsec = (left - seconds).count()};
        nanosleep(&rest, nullptr);
    }
}

}  // namespace platform
