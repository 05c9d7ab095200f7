#include "platform/print.hpp"
#include "platform/standard_output_win32.hpp"

#include <algorithm>
#include <string>

namespace platform::detail {

namespace {

// Where every print goes: set by process start, before anything can print.
HANDLE output = nullptr;
bool output_is_console = false;

constexpr char32_t replacement_character = U'\uFFFD';

struct code_point {
    char32_t value;
    std::size_t length;  // in bytes of UTF-8
};

// The code point that `bytes` begins with. A byte that begins no valid sequence stands alone for
// U+FFFD, so that every byte of the text belongs to exactly one code point.
code_point first_code_point(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        smallest = 0x10000;
    } else {
        return {replacement_character, 1};
    }
    if (bytes.size() < length) {
        return {replacement_character, 1};
    }
    char32_t value = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[i]);
        if ((next & 0xC0) != 0x80) {
            return {replacement_character, 1};
        }
        value = value << 6 | (next & 0x3Fu);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return {replacement_character, 1};
    }
    return {value, length};
}

std::size_t utf16_length(char32_t value) {
    return value < 0x10000 ? 1 : 2;
}

std::wstring to_utf16(std::string_view bytes) {
    std::wstring text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const code_point next = first_code_point(bytes);
        if (utf16_length(next.value) == 1) {
            text.push_back(static_cast<wchar_t>(next.value));
        } else {
            const char32_t offset = next.value - 0x10000;
            text.push_back(static_cast<wchar_t>(0xD800 + (offset >> 10)));
            text.push_back(static_cast<wchar_t>(0xDC00 + (offset & 0x3FF)));
        }
        bytes.remove_prefix(next.length);
    }
    return text;
}

// How many bytes of `bytes` the first `units` UTF-16 code units of its conversion stand for; a
// code point whose pair of units was cut in two counts as not written.
std::size_t utf8_length(std::string_view bytes, std::size_t units) {
    std::size_t length = 0;
    while (!bytes.empty()) {
        const code_point next = first_code_point(bytes);
        const std::size_t needed = utf16_length(next.value);
        if (needed > units) {
            break;
        }
        units -= needed;
        length += next.length;
        bytes.remove_prefix(next.length);
    }
    return length;
}

DWORD clamped(std::size_t size) {
    return static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
}

// A console takes text, not bytes: its own call shows UTF-8 whatever its code page, which the
// program leaves as the user set it.
print_result write_console(std::string_view bytes) {
    const std::wstring text = to_utf16(bytes);
    DWORD written = 0;
    const bool done =
        WriteConsoleW(output, text.data(), clamped(text.size()), &written, nullptr) != FALSE;
    return {utf8_length(bytes, written), done ? 0 : static_cast<int>(GetLastError())};
}

}  // namespace

void use_standard_output(HANDLE handle) noexcept {
    DWORD mode = 0;
    output = handle;
    output_is_console = handle != nullptr && handle != INVALID_HANDLE_VALUE &&
                        GetConsoleMode(handle, &mode) != FALSE;
}

// Straight to the handle: the C runtime's stdio would buffer the text and, in its text mode,
// turn every "\n" into "\r\n".
print_result write_standard_output(std::string_view bytes) {
    // Not even tried: INVALID_HANDLE_VALUE is also the handle of the process itself.
    if (output == nullptr || output == INVALID_HANDLE_VALUE) {
        return {0, ERROR_INVALID_HANDLE};
    }
    if (output_is_console) {
        return write_console(bytes);
    }
    DWORD written = 0;
    const bool done =
        WriteFile(output, bytes.data(), clamped(bytes.size()), &written, nullptr) != FALSE;
    return {written, done ? 0 : static_cast<int>(GetLastError())};
}

}  // namespace platform::detail
