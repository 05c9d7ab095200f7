#include "platform/process.hpp"
#include "platform/task.hpp"

#include <pthread.h>

namespace platform {

namespace {
void* run(void* body) {
    // A function pointer fits a void* on every POSIX system (dlsym relies on it).
    reinterpret_cast<void (*)()>(body)();  // NOLINT(*-reinterpret-cast): pthread passes a void*
    return nullptr;
}
}  // namespace

void start_task(void (*body)()) {
    pthread_attr_t detached;
    pthread_attr_init(&detached);
    pthread_attr_setdetachstate(&detached, PTHREAD_CREATE_DETACHED);
    pthread_t thread{};
    // NOLINTNEXTLINE(*-reinterpret-cast): the body travels as pthread's one void*, as above
    const int error = pthread_create(&thread, &detached, run, reinterpret_cast<void*>(body));
    pthread_attr_destroy(&detached);
    if (error != 0) {
        fatal("cannot start a task");
    }
}

}  // namespace platform
