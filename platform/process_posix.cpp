#include "platform/fatal_detail.hpp"
#include "platform/process.hpp"

#include <csignal>

#include <unistd.h>

namespace platform {

namespace {

constexpr int interrupted_status = 2;
constexpr int fatal_status = 2;

extern "C" void end_on_interrupt(int /*signal*/) {
    _exit(interrupted_status);
}

}  // namespace

process_start::process_start() noexcept {
    struct sigaction interrupt {};
    interrupt.sa_handler = end_on_interrupt;
    sigfillset(&interrupt.sa_mask);
    // Ctrl+C and Ctrl+\, the terminal's two interrupt keys.
    sigaction(SIGINT, &interrupt, nullptr);
    sigaction(SIGQUIT, &interrupt, nullptr);
    // A failure of standard output (a reader that has gone, a file past its size limit) must
    // fail the write, not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    detail::end_fatal_errors_through_fatal();
}

const std::string_view detail::standard_error_line_end = "\n";

void detail::end_on_fatal_error(std::string_view line) noexcept {
    // The process ends either way; a lost message is all that a failed write costs.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    _exit(fatal_status);
}

}  // namespace platform
