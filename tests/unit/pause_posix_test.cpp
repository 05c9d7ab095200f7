#include "platform/pause.hpp"

#include <atomic>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

#include <pthread.h>

namespace {

using namespace std::chrono_literals;

extern "C" void ignore_signal(int /*signal*/) {}

// A handled signal interrupts the sleep; the pause must resume for the rest, never end early.
TEST(PausePosix, SignalsDoNotShortenIt) {
    struct sigaction handled {};
    handled.sa_handler = ignore_signal;  // no SA_RESTART: the sleep sees EINTR
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &handled, &previous), 0);

    constexpr auto requested = 200ms;
    std::atomic<bool> paused{false};
    std::chrono::steady_clock::duration lasted{};
    std::thread sleeper([&] {
        const auto start = std::chrono::steady_clock::now();
        paused = true;
        platform::pause(requested);
        lasted = std::chrono::steady_clock::now() - start;
        paused = false;
    });
    const pthread_t target = sleeper.native_handle();
    while (!paused) {
        std::this_thread::yield();
    }
    for (int i = 0; i < 10 && paused; ++i) {
        pthread_kill(target, SIGUSR1);
        std::this_thread::sleep_for(10ms);
    }
    sleeper.join();
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_GE(lasted, requested);
}

}  // namespace
