#include "platform/print.hpp"

#include "platform/process.hpp"  // start-up, with its handling of exhausted memory, comes first

#include <mutex>
#include <string>

namespace platform::detail {

namespace {
// Never destroyed: a thread may still be writing when the process exits.
std::mutex& output_lock = *new std::mutex;
}  // namespace

print_result print(std::string_view format, std::span<const std::string_view> arguments) {
    std::string text;
    std::size_t size = format.size() - 2 * arguments.size();
    for (std::string_view argument : arguments) {
        size += argument.size();
    }
    text.reserve(size);
    std::size_t next = 0;
    for (std::string_view argument : arguments) {
        const std::size_t placeholder = format.find("%s", next);
        text.append(format.substr(next, placeholder - next)).append(argument);
        next = placeholder + 2;
    }
    text.append(format.substr(next));

    const std::scoped_lock hold{output_lock};
    return write_standard_output(text);
}

}  // namespace platform::detail
