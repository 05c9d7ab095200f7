#pragma once

// Pauses.

#include <chrono>

namespace platform {

// Suspends the calling thread, and only it, for at least `duration` as measured on the monotonic
// clock: never shorter, whatever wakes it early or changes the system's date and time.
void pause(std::chrono::nanoseconds duration);

namespace detail {
// The platform's sleep of the calling thread for about `duration`; it may end early.
void sleep_for(std::chrono::nanoseconds duration);
}  // namespace detail

}  // namespace platform
