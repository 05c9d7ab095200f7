#include "platform/pause.hpp"

#include <cerrno>
#include <ctime>

namespace platform {

void pause(std::chrono::nanoseconds duration) {
    constexpr long nanoseconds_per_second = 1'000'000'000;
    if (duration <= std::chrono::nanoseconds::zero()) {
        return;
    }
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const auto whole_seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    deadline.tv_sec += whole_seconds.count();
    deadline.tv_nsec += (duration - whole_seconds).count();
    if (deadline.tv_nsec >= nanoseconds_per_second) {
        deadline.tv_nsec -= nanoseconds_per_second;
        ++deadline.tv_sec;
    }
    // An absolute deadline makes a sleep that a signal interrupts resume for just the rest.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

}  // namespace platform
