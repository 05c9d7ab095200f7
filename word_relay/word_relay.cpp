// The word relay: a producer hands nine words, one at a time, to a consumer task over a channel of
// capacity 0, and both report every hand-over on standard output.

#include "platform/channel.hpp"
#include "platform/pause.hpp"
#include "platform/print.hpp"
#include "platform/process.hpp"
#include "platform/task.hpp"

#include <array>
#include <chrono>
#include <string_view>

using namespace std::chrono_literals;

namespace {

using word = std::string_view;

// Made during start-up, after the platform's own, and never destroyed: the consumer is still
// waiting in it when the process exits.
platform::channel<word>& achan = *new platform::channel<word>;

void agent() {
    for (;;) {
        const word m = achan.receive();
        (void)platform::print("take \"%s\"\r\n", m);
        platform::pause(100ms);
    }
}

void setup() {
    platform::start_task(agent);
    const std::array<word, 9> s{"the",  "quick", "brown", "fox", "jumps",
                                "over", "the",   "lazy",  "dog"};
    for (const word m : s) {
        (void)platform::print("send \"%s\"\r\n", m);
        achan.send(m);
    }
    (void)platform::print("\r\n");
}

}  // namespace

int main() {
    setup();
    platform::pause(1s);
}
