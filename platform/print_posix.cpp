/*
 * Makes one write of the text to standard output, returning the bytes written, or none and errno.
 */
#include "platform/print.hpp"

#include <cerrno>

#include <unistd.h>

namespace platform::detail {

print_result write_standard_output(std::string_view bytes) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0) {
        return {0, errno};
    }
    return {static_cast<std::size_t>(written), 0};
}

}  // namespace platform::detail
