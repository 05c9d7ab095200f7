#include "platform/process.hpp"
#include "platform/task.hpp"

#include <windows.h>

namespace platform {

namespace {
DWORD WINAPI run(void* body) {
    // A function pointer fits a void* on Windows as well (GetProcAddress relies on it).
    reinterpret_cast<void (*)()>(body)();  // NOLINT(*-reinterpret-cast): the thread's one void*
    return 0;
}
}  // namespace

// CreateThread is safe here: the C runtime is a DLL, which sets up each thread's own data as the
// thread attaches.
void start_task(void (*body)()) {
    // NOLINTNEXTLINE(*-reinterpret-cast): the body travels as the thread's one void*, as above
    const HANDLE thread = CreateThread(nullptr, 0, run, reinterpret_cast<void*>(body), 0, nullptr);
    if (thread == nullptr) {
        fatal("cannot start a task");
    }
    // The thread runs on without its handle: it is never joined.
    CloseHandle(thread);
}

}  // namespace platform
