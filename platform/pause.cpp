#include "platform/pause.hpp"

namespace platform {

void pause(std::chrono::nanoseconds duration) {
    using std::chrono::steady_clock;
    const steady_clock::time_point deadline = steady_clock::now() + duration;
    // A sleep can end early (a signal, a coarse timer), so the monotonic clock decides when the
    // pause is over, and each sleep is for the rest.
    for (auto left = duration; left.count() > 0; left = deadline - steady_clock::now()) {
        detail::sleep_for(left);
    }
}

}  // namespace platform
