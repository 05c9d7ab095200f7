#include "platform/pause.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <initializer_list>

namespace {

using namespace std::chrono_literals;

// The one bound a pause guarantees: it never ends before its duration.
TEST(Pause, LastsAtLeastItsDuration) {
    for (const std::chrono::nanoseconds duration :
         std::initializer_list<std::chrono::nanoseconds>{0ns, 1ns, 999'999ns, 1ms, 16ms, 100ms}) {
        const auto start = std::chrono::steady_clock::now();
        platform::pause(duration);
        EXPECT_GE(std::chrono::steady_clock::now() - start, duration);
    }
}

TEST(Pause, NegativeDurationReturns) {
    platform::pause(-1s);
}

}  // namespace
