/*
 * Tests the channel as a meeting point with no buffer: a send waits for a receive and a receive
 * waits for a send. Values must pass through unchanged whichever side arrives first. With several
 * senders and receivers at once, each value must reach exactly one receiver, in its sender's
 * order. Each test uses its own channel.
 */
#include "platform/channel.hpp"

#include <algorithm>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::channel;

// Long enough for a wrongly returning send or receive to have returned.
constexpr auto no_return_window = 100ms;

TEST(Channel, SendWithNoReceiverBlocksUntilTaken) {
    channel<int> c;
    auto sent = std::async(std::launch::async, [&] { c.send(7); });
    // A timeout here means the send is still waiting after the window; a channel that buffered the
    // value would already have returned.
    EXPECT_EQ(sent.wait_for(no_return_window), std::future_status::timeout);
    // Taking the value from the main thread is what lets the send return; get() then passes on
    // anything the send threw.
    EXPECT_EQ(c.receive(), 7);
    sent.get();
}

TEST(Channel, ReceiveWithNoSenderBlocksUntilSent) {
    channel<int> c;
    auto received = std::async(std::launch::async, [&] { return c.receive(); });
    EXPECT_EQ(received.wait_for(no_return_window), std::future_status::timeout);
    c.send(7);
    EXPECT_EQ(received.get(), 7);
}

// Each value passes whole and unchanged, whichever side arrives first.
TEST(Channel, ValuesPassUnchangedInBothArrivalOrders) {
    // The cases are an empty view, an embedded NUL kept by an explicit length of 3, and text that
    // looks like a format.
    const std::vector<std::string_view> values{"", "the", std::string_view{"a\0b", 3},
                                               "send \"%s\"\r\n"};
    for (const bool receiver_first : {true, false}) {
        channel<std::string_view> views;
        channel<std::string> strings;
        for (const std::string_view value : values) {
            SCOPED_TRACE(testing::Message()
                         << "receiver first: " << receiver_first << ", value \"" << value << '"');
            // Gives a string of 1000 'x' for each character of the value, so 0 for the empty case
            // and 3000 for "the".
            const std::string owned(value.size() * 1000, 'x');
            auto received = std::async(std::launch::async, [&] {
                if (!receiver_first) {
                    // Delaying the receiver lets the sends arrive first; the order comes from
                    // timing, not from a guarantee.
                    std::this_thread::sleep_for(20ms);
                }
                return std::pair{views.receive(), strings.receive()};
            });
            if (receiver_first) {
                std::this_thread::sleep_for(20ms);
            }
            views.send(value);
            strings.send(owned);
            const auto [view, string] = received.get();
            // Equal data pointers show that the view itself passed through the channel, not a copy
            // of its characters.
            EXPECT_EQ(view.data(), value.data());
            EXPECT_EQ(view.size(), value.size());
            EXPECT_EQ(string, owned);
        }
    }
}

// Every value sent reaches exactly one receiver, and each receiver sees each sender's values in
// the order they were sent: the send of one value completes before the next one starts.
TEST(Channel, ManySendersManyReceiversEachValueOnce) {
    constexpr int sides = 4;
    constexpr int per_sender = 5000;
    channel<int> c;
    std::vector<std::vector<int>> received(sides);
    std::vector<std::thread> threads;
    threads.reserve(2 * std::size_t{sides});
    for (int s = 0; s < sides; ++s) {
        threads.emplace_back([&c, s] {
            for (int i = 0; i < per_sender; ++i) {
                // Encodes the sender in the value: sender 2's fourth value is 2 * 5000 + 3 =
                // 10003, which the check divides back to 2.
                c.send(s * per_sender + i);
            }
        });
    }
    for (int r = 0; r < sides; ++r) {
        threads.emplace_back([&c, &mine = received[static_cast<std::size_t>(r)]] {
            for (int i = 0; i < per_sender; ++i) {
                // Each receiver takes exactly per_sender values, so receives match sends one for
                // one and every join returns.
                mine.push_back(c.receive());
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }

    std::vector<int> all;
    for (const std::vector<int>& mine : received) {
        // Starts each entry at -1, below every value, so a sender's first value always passes.
        std::vector<int> last(sides, -1);
        for (const int value : mine) {
            const int sender = value / per_sender;
            EXPECT_LT(last[static_cast<std::size_t>(sender)], value) << "out of its sender's order";
            last[static_cast<std::size_t>(sender)] = value;
        }
        all.insert(all.end(), mine.begin(), mine.end());
    }
    // Once sorted, all the values must equal 0 to 19999 exactly, so none was lost or taken twice.
    std::sort(all.begin(), all.end());
    std::vector<int> expected(static_cast<std::size_t>(sides * per_sender));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        expected[i] = static_cast<int>(i);
    }
    EXPECT_EQ(all, expected);
}

}  // namespace
