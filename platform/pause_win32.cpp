#include "platform/pause.hpp"

#include <algorithm>

#include <windows.h>

namespace platform::detail {

// Sleep counts whole milliseconds and can still wake a little before its time.
void sleep_for(std::chrono::nanoseconds duration) {
    using std::chrono::milliseconds;
    constexpr milliseconds longest_sleep{INFINITE - 1};
    const milliseconds rounded_up = std::chrono::ceil<milliseconds>(duration);
    Sleep(static_cast<DWORD>(std::min(rounded_up, longest_sleep).count()));
}

}  // namespace platform::detail
