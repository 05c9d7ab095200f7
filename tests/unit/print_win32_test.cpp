#include "platform/print.hpp"
#include "platform/process.hpp"
#include "platform/standard_output_win32.hpp"
#include "tests/unit/standard_output_capture.hpp"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <windows.h>

namespace {

using platform::print;
using platform::print_result;

// Runs `body` with standard output on `handle`, then puts the process's own back.
void with_standard_output(HANDLE handle, const std::function<void()>& body) {
    platform::detail::use_standard_output(handle);
    body();
    platform::detail::use_standard_output(GetStdHandle(STD_OUTPUT_HANDLE));
}

std::wstring new_pipe_name() {
    static std::atomic<int> count{0};
    return L"\\\\.\\pipe\\word_relay_print_test_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
           std::to_wstring(count++);
}

// A pipe in message mode, in which every write arrives as one message, so that writes can be
// counted. A thread reads the messages as they come, since the pipe holds only a few.
class records {
public:
    records() {
        const std::wstring name = new_pipe_name();
        reading_ = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND,
                                    PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 0, 0,
                                    0, nullptr);
        EXPECT_NE(reading_, INVALID_HANDLE_VALUE);
        writer_ = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(writer_, INVALID_HANDLE_VALUE);
        reader_ = std::thread([this] {
            char buffer[4096];
            for (DWORD n = 0; ReadFile(reading_, buffer, sizeof buffer, &n, nullptr) != FALSE;) {
                all_.emplace_back(buffer, n);
            }
        });
    }
    ~records() {
        if (reader_.joinable()) {
            take_all();
        }
        CloseHandle(reading_);
    }
    records(const records&) = delete;
    records& operator=(const records&) = delete;

    [[nodiscard]] HANDLE writer() const { return writer_; }

    // Closes the writing end and returns every message, in order.
    std::vector<std::string> take_all() {
        CloseHandle(writer_);
        reader_.join();
        return all_;
    }

private:
    HANDLE reading_ = INVALID_HANDLE_VALUE;
    HANDLE writer_ = INVALID_HANDLE_VALUE;
    std::vector<std::string> all_;
    std::thread reader_;
};

}  // namespace

std::vector<std::string> writes_to_standard_output(const std::function<void()>& body) {
    records out;
    with_standard_output(out.writer(), body);
    return out.take_all();
}

namespace {

struct failing_output {
    const char* name;
    std::function<HANDLE()> open;
    DWORD error;
};

// A failed write is reported with its error and nothing else happens; the next print goes on.
TEST(PrintWin32, FailedWritesAreReportedAndTheProcessGoesOn) {
    const std::vector<failing_output> outputs{
        {"no handle", [] { return HANDLE{nullptr}; }, ERROR_INVALID_HANDLE},
        {"invalid handle", [] { return INVALID_HANDLE_VALUE; }, ERROR_INVALID_HANDLE},
        {"pipe whose reader has gone",
         [] {
             HANDLE reading = nullptr;
             HANDLE writing = nullptr;
             EXPECT_TRUE(CreatePipe(&reading, &writing, nullptr, 0));
             CloseHandle(reading);
             return writing;
         },
         ERROR_NO_DATA},
    };
    for (const failing_output& output : outputs) {
        SCOPED_TRACE(output.name);
        const HANDLE handle = output.open();
        print_result result{};
        with_standard_output(handle, [&] { result = print("take \"%s\"\r\n", "fox"); });
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
        EXPECT_EQ(result.written, 0U);
        EXPECT_EQ(result.error, static_cast<int>(output.error));
    }
}

// A pipe that does not wait for room takes only part of a line, or none: the print reports it, and
// the rest is lost rather than written by a second attempt.
TEST(PrintWin32, ShortWriteIsReportedNotRetried) {
    const std::wstring name = new_pipe_name();
    const HANDLE reading = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND,
                                            PIPE_TYPE_BYTE | PIPE_WAIT, 1, 20, 20, 0, nullptr);
    ASSERT_NE(reading, INVALID_HANDLE_VALUE);
    const HANDLE writing =
        CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writing, INVALID_HANDLE_VALUE);
    DWORD no_wait = PIPE_READMODE_BYTE | PIPE_NOWAIT;
    ASSERT_TRUE(SetNamedPipeHandleState(writing, &no_wait, nullptr, nullptr));

    std::vector<print_result> results;
    with_standard_output(writing, [&] {
        results.push_back(print("send \"%s\"\r\n", "quick"));  // 14 bytes
        results.push_back(print("send \"%s\"\r\n", "brown"));  // 6 of 14 fit, at most
    });
    CloseHandle(writing);
    std::string content;
    char buffer[64];
    for (DWORD n = 0; ReadFile(reading, buffer, sizeof buffer, &n, nullptr) != FALSE;) {
        content.append(buffer, n);
    }
    CloseHandle(reading);

    ASSERT_EQ(results.size(), 2U);
    EXPECT_EQ(results[0].written, 14U);
    EXPECT_LT(results[1].written, 14U);
    EXPECT_EQ(results[1].error, 0);
    EXPECT_EQ(content, std::string{"send \"quick\"\r\nsend \"brown\"\r\n"}.substr(
                           0, 14 + results[1].written));
}

}  // namespace
