#pragma once

// Concurrent tasks.

namespace platform {

// Starts `body` on a thread of its own and returns at once, with no handle: the thread is never
// joined and ends with the process. It may begin running before or after this returns. A thread
// that cannot be made is a fatal error of the platform.
void start_task(void (*body)());

}  // namespace platform
