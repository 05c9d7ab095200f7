/*
 * Checks that print makes one write of its whole formatted text per call. The result reports the
 * bytes written and error 0. Prints from two threads must never mix within a write. Each system's
 * fixture supplies writes_to_standard_output, which keeps the writes apart.
 */
#include "platform/print.hpp"

#include "platform/process.hpp"
#include "tests/unit/standard_output_capture.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using platform::print;
using platform::print_result;

TEST(Print, EachPrintIsOneWriteOfItsWholeText) {
    std::vector<print_result> results;
    const std::string_view with_nul{"a\0b", 3};
    const std::vector<std::string> writes = writes_to_standard_output([&] {
        results.push_back(print("send \"%s\"\r\n", "the"));
        results.push_back(print("take \"%s\"\r\n", "quick"));
        results.push_back(print("\r\n"));
        results.push_back(print("[%s]\n", ""));
        // Arguments go in as they are: "%s" in an argument is not expanded, and the NUL in
        // with_nul survives, giving the 8-byte expected text.
        results.push_back(print("%s%s|%s", "%s", "\"\\", with_nul));
    });
    const std::vector<std::string> expected{"send \"the\"\r\n", "take \"quick\"\r\n", "\r\n",
                                            "[]\n", std::string{"%s\"\\|a\0b", 8}};
    EXPECT_EQ(writes, expected);
    ASSERT_EQ(results.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The count written is the byte length of the formatted text, so 5 for "\r\n[]\n"-style
        // lines like "[]\n" is 3.
        EXPECT_EQ(results[i].written, expected[i].size());
        EXPECT_EQ(results[i].error, 0);
    }
}

TEST(Print, LinesOfConcurrentPrintsNeverMix) {
    constexpr int per_thread = 500;
    const std::vector<std::string> writes = writes_to_standard_output([] {
        std::thread consumer([] {
            for (int i = 0; i < per_thread; ++i) {
                (void)print("take \"%s\"\r\n", "jumps");
            }
        });
        for (int i = 0; i < per_thread; ++i) {
            (void)print("send \"%s\"\r\n", "over");
        }
        consumer.join();
    });
    // Exactly 1000 writes, each one of the two whole lines, show that no print was split or
    // merged.
    EXPECT_EQ(writes.size(), 2U * per_thread);
    for (const std::string& line : writes) {
        EXPECT_TRUE(line == "take \"jumps\"\r\n" || line == "send \"over\"\r\n") << line;
    }
}

}  // namespace
