#pragma once

// Formatted printing to standard output.
//
// Each print formats its whole text into a buffer of its own, then hands it to standard output in
// one write, made before the print returns: nothing is buffered for later and no line ending is
// added or translated. Writes are serialised process-wide, so the lines of different threads
// never mix. A failed or short write is not retried; the print reports it and does nothing else.

#include <array>
#include <concepts>
#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>

namespace platform {

// What the one write of a print gave: the count of bytes written and the system's error code
// (errno, or GetLastError on Windows), 0 when the write did not fail. A count short of the
// text's length with no error is a short write; the rest of the text is lost.
struct print_result {
    std::size_t written;
    int error;
};

// A format whose only placeholder is "%s", each taking one argument's bytes unchanged. Checked at
// compile time against the number of arguments; any other use of '%' is rejected.
template <std::size_t Arguments>
class format_string {
public:
    template <std::size_t Size>
    // NOLINTNEXTLINE(google-explicit-constructor): a literal becomes its checked format implicitly
    consteval format_string(const char (&text)[Size]) : text_{text, Size - 1} {
        std::size_t placeholders = 0;
        for (std::size_t i = 0; i < text_.size(); ++i) {
            if (text_[i] == '%') {
                if (i + 1 == text_.size() || text_[i + 1] != 's') {
                    throw "only %s is a placeholder";
                }
                ++placeholders;
            }
        }
        if (placeholders != Arguments) {
            throw "the format's placeholders and the arguments differ in number";
        }
    }

    [[nodiscard]] constexpr std::string_view text() const { return text_; }

private:
    std::string_view text_;
};

namespace detail {
// Formats, then writes under the process-wide lock.
[[nodiscard]] print_result print(std::string_view format,
                                 std::span<const std::string_view> arguments);
// The platform's one write of `bytes` to standard output; the caller holds the lock.
[[nodiscard]] print_result write_standard_output(std::string_view bytes);
}  // namespace detail

template <std::convertible_to<std::string_view>... Args>
[[nodiscard]] print_result print(std::type_identity_t<format_string<sizeof...(Args)>> format,
                                 const Args&... arguments) {
    const std::array<std::string_view, sizeof...(Args)> texts{std::string_view{arguments}...};
    return detail::print(format.text(), texts);
}

}  // namespace platform
