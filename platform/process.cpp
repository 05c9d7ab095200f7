#include "platform/process.hpp"

#include "platform/fatal_detail.hpp"

#include <exception>
#include <new>

namespace platform {

void detail::end_fatal_errors_through_fatal() {
    std::set_new_handler([] { fatal("out of memory"); });
    // Uncaught exceptions come only from the platform: a lock or a thread that fails.
    std::set_terminate([] {
        if (const std::exception_ptr error = std::current_exception()) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                fatal(e.what());
            } catch (...) {
            }
        }
        fatal("internal error");
    });
}

void fatal(std::string_view problem) noexcept {
    // A fixed buffer, since the problem may be that memory is exhausted.
    constexpr std::string_view prefix = "word_relay: ";
    const std::string_view line_end = detail::standard_error_line_end;
    char line[256];
    problem = problem.substr(0, sizeof line - prefix.size() - line_end.size());
    std::size_t size = prefix.copy(line, prefix.size());
    size += problem.copy(line + size, problem.size());
    size += line_end.copy(line + size, line_end.size());
    detail::end_on_fatal_error({line, size});
}

}  // namespace platform
