#include "platform/fatal_detail.hpp"
#include "platform/process.hpp"
#include "platform/standard_output_win32.hpp"

#include <windows.h>

namespace platform {

namespace {

constexpr UINT interrupted_status = 2;
constexpr UINT fatal_status = 2;

// Runs on a thread that Windows starts for the event.
BOOL WINAPI end_on_interrupt(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        ExitProcess(interrupted_status);
    }
    // Closing the console, logging off and shutting down: Windows' default handling ends the
    // process, within the time it allows, like any other console program.
    return FALSE;
}

}  // namespace

process_start::process_start() noexcept {
    SetConsoleCtrlHandler(end_on_interrupt, TRUE);
    // Windows has no signal for a reader that has gone: the write itself fails.
    detail::use_standard_output(GetStdHandle(STD_OUTPUT_HANDLE));
    detail::end_fatal_errors_through_fatal();
}

const std::string_view detail::standard_error_line_end = "\r\n";

void detail::end_on_fatal_error(std::string_view line) noexcept {
    // The process ends either way; a lost message is all that a failed write costs.
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error != nullptr && error != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
    ExitProcess(fatal_status);
}

}  // namespace platform
