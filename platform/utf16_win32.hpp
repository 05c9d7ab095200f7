#pragma once

// UTF-8 to UTF-16, for the console, which takes text rather than bytes. A byte that begins no
// valid character stands alone for U+FFFD, so that every byte belongs to exactly one character and
// a count of UTF-16 units written maps back to a count of bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::detail {

// The text of the UTF-8 `bytes`, in UTF-16.
std::wstring to_utf16(std::string_view bytes);

// How many bytes of `bytes` the first `units` UTF-16 units of its conversion stand for; a
// character whose pair of units was cut in two counts as not written.
std::size_t utf8_length(std::string_view bytes, std::size_t units);

}  // namespace platform::detail
