#include "platform/print.hpp"
#include "platform/process.hpp"
#include "tests/unit/standard_output_capture.hpp"

#include <cerrno>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using platform::print;
using platform::print_result;

// Runs `body` with standard output on `fd`. Nothing else may write to standard output meanwhile,
// so the assertions on what it did come after.
void with_standard_output(int fd, const std::function<void()>& body) {
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    body();
    dup2(saved, STDOUT_FILENO);
    close(saved);
}

// A socket whose every write arrives as one record, so that writes can be counted. A thread reads
// the records as they come, since the socket holds only a few.
class records {
public:
    records() {
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends_), 0);
        reader_ = std::thread([this] {
            char buffer[4096];
            for (ssize_t n = 0; (n = recv(ends_[0], buffer, sizeof buffer, 0)) > 0;) {
                all_.emplace_back(buffer, static_cast<std::size_t>(n));
            }
        });
    }
    ~records() {
        if (reader_.joinable()) {
            take_all();
        }
        close(ends_[0]);
    }
    records(const records&) = delete;
    records& operator=(const records&) = delete;

    [[nodiscard]] int writer() const { return ends_[1]; }

    // Ends the writing side and returns every record, in order.
    std::vector<std::string> take_all() {
        close(ends_[1]);
        reader_.join();
        return all_;
    }

private:
    int ends_[2]{-1, -1};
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
    std::function<int()> open;  // the descriptor to put on standard output, or -1 for none
    int error;
};

// A failed write is reported with its error and nothing else happens: no signal, no retry.
TEST(PrintPosix, FailedWritesAreReportedAndTheProcessGoesOn) {
    const std::vector<failing_output> outputs{
        {"closed", [] { return -1; }, EBADF},
        {"/dev/full", [] { return open("/dev/full", O_WRONLY); }, ENOSPC},
        {"pipe whose reader has gone",
         [] {
             int ends[2];
             EXPECT_EQ(pipe(ends), 0);
             close(ends[0]);
             return ends[1];
         },
         EPIPE},
    };
    for (const failing_output& output : outputs) {
        SCOPED_TRACE(output.name);
        const int fd = output.open();
        print_result result{};
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        if (fd >= 0) {
            dup2(fd, STDOUT_FILENO);
            close(fd);
        } else {
            close(STDOUT_FILENO);
        }
        result = print("take \"%s\"\r\n", "fox");
        dup2(saved, STDOUT_FILENO);
        close(saved);
        EXPECT_EQ(result.written, 0U);
        EXPECT_EQ(result.error, output.error);
    }
}

// A file that takes only part of a line: the print reports the part, and the rest is lost rather
// than written by a second attempt.
TEST(PrintPosix, ShortWriteIsReportedNotRetried) {
    char path[] = "/tmp/print_short_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    unlink(path);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    limit.rlim_cur = 20;
    std::vector<print_result> results;
    with_standard_output(fd, [&] {
        setrlimit(RLIMIT_FSIZE, &limit);
        results.push_back(print("send \"%s\"\r\n", "quick"));  // 14 bytes
        results.push_back(print("send \"%s\"\r\n", "brown"));  // 6 of 14 fit
        setrlimit(RLIMIT_FSIZE, &saved);
    });
    ASSERT_EQ(results.size(), 2U);
    EXPECT_EQ(results[0].written, 14U);
    EXPECT_EQ(results[1].written, 6U);
    EXPECT_EQ(results[1].error, 0);
    char content[64];
    const ssize_t size = pread(fd, content, sizeof content, 0);
    EXPECT_EQ(std::string(content, static_cast<std::size_t>(size)), "send \"quick\"\r\nsend \"");
    close(fd);
}

}  // namespace
