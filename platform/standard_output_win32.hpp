#pragma once

// Between process start and printing on Windows: where standard output goes.

#include <windows.h>

namespace platform::detail {

// Makes every later print write to `handle`, through the console's own call when it is a console.
// Process start calls it once with the process's standard output, before anything can print.
void use_standard_output(HANDLE handle) noexcept;

}  // namespace platform::detail
