#include "platform/print.hpp"
#include "platform/standard_output_win32.hpp"
#include "platform/utf16_win32.hpp"

#include <algorithm>
#include <string>

namespace platform::detail {

namespace {

// Where every print goes: set by process start, before anything can print.
HANDLE output = nullptr;
bool output_is_console = false;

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
