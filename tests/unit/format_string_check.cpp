// Compiled, not run: with FORMAT_CASE undefined it must compile; with any case defined it must
// not, since the format does not match its arguments.
#include "platform/print.hpp"

void check() {
    (void)platform::print("send \"%s\"\r\n", "the");
    (void)platform::print("\r\n");
#if FORMAT_CASE == 1
    (void)platform::print("send \"%s\"\r\n");  // a placeholder without its argument
#elif FORMAT_CASE == 2
    (void)platform::print("\r\n", "the");  // an argument without its placeholder
#elif FORMAT_CASE == 3
    (void)platform::print("take \"%d\"\r\n", "the");  // not a placeholder of ours
#elif FORMAT_CASE == 4
    (void)platform::print("100%", "the");  // a lone '%'
#endif
}
