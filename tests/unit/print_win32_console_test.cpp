// Printing to a console. Run with a terminal as standard output, where Wine gives the program a
// real console; elsewhere these tests are skipped.

#include "platform/print.hpp"
#include "platform/process.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

namespace {

using platform::print;

// The text of the console's row `row`, without the blanks that fill it out.
std::wstring row_text(HANDLE console, SHORT row) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(console, &info);
    std::wstring text(static_cast<std::size_t>(info.dwSize.X), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(console, text.data(), static_cast<DWORD>(text.size()), {0, row},
                                &read);
    text.resize(read);
    text.erase(text.find_last_not_of(L' ') + 1);
    return text;
}

struct line_case {
    std::string_view bytes;  // printed between brackets, then CR LF
    std::wstring_view shown;
};

// The bytes are UTF-8 and reach the console as their characters whatever its code page; a byte
// that begins no character shows as U+FFFD. The count reported is in bytes of the text.
TEST(PrintWin32Console, TextReachesTheConsoleAsItsCharacters) {
    const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(console, &mode) == FALSE) {
        GTEST_SKIP() << "standard output is no console";
    }
    const std::vector<line_case> cases{
        {"take \"fox\"", L"take \"fox\""},
        {"\xC3\xA9", L"\u00E9"},                            // two bytes
        {"\xE2\x82\xAC", L"\u20AC"},                        // three bytes
        {"\xF0\x9F\x98\x80", L"\xD83D\xDE00"},              // four bytes, two UTF-16 units
        {"a\xFF!", L"a\uFFFD!"},                            // no character begins with it
        {"\xE2\x82", L"\uFFFD\uFFFD"},                      // cut short
        {"\xC0\xAF", L"\uFFFD\uFFFD"},                      // too long a form
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},            // a surrogate
        {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
    };
    for (const line_case& line : cases) {
        SCOPED_TRACE(std::string{line.bytes});
        const platform::print_result result = print("[%s]\r\n", line.bytes);
        EXPECT_EQ(result.written, line.bytes.size() + 4);
        EXPECT_EQ(result.error, 0);
        CONSOLE_SCREEN_BUFFER_INFO info{};
        ASSERT_TRUE(GetConsoleScreenBufferInfo(console, &info));
        EXPECT_EQ(info.dwCursorPosition.X, 0) << "CR LF ends the line";
        EXPECT_EQ(row_text(console, static_cast<SHORT>(info.dwCursorPosition.Y - 1)),
                  L"[" + std::wstring{line.shown} + L"]");
    }
}

}  // namespace
