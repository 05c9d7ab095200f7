#include "platform/pause.hpp"

#include <algorithm>

#include <windows.h>

namespace platform {

void pause(std::chrono::nanoseconds duration) {
    using std::chrono::milliseconds;
    using std::chrono::steady_clock;
    constexpr milliseconds longest_sleep{INFINITE - 1};
    const steady_clock::time_point deadline = steady_clock::now() + duration;
    // Sleep can wake a little before its time, so the clock decides when the pause is over.
    for (steady_clock::time_point now = steady_clock::now(); now < deadline;
         now = steady_clock::now()) {
        const milliseconds left = std::chrono::ceil<milliseconds>(deadline - now);
        Sleep(static_cast<DWORD>(std::min(left, longest_sleep).count()));
    }
}

}  // namespace platform
