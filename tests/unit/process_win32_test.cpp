#include "platform/process.hpp"

#include <gtest/gtest.h>
#include <string>

#include <windows.h>

namespace {

// The file that the dying child's standard error goes to. The child runs the test from its start
// again, so the parent's choice passes to it in the environment, which the child inherits.
std::string standard_error_file() {
    constexpr const char* variable = "WORD_RELAY_TEST_STANDARD_ERROR";
    char path[MAX_PATH];
    if (GetEnvironmentVariableA(variable, path, sizeof path) == 0) {
        char directory[MAX_PATH];
        GetTempPathA(sizeof directory, directory);
        GetTempFileNameA(directory, "wr", 0, path);
        SetEnvironmentVariableA(variable, path);
    }
    return path;
}

std::string content(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    std::string text(256, '\0');
    DWORD read = 0;
    ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
    CloseHandle(file);
    text.resize(read);
    return text;
}

// One write of the whole line, ended as Windows ends lines, straight to standard error (GoogleTest
// would read it back through the C runtime, which drops the CR).
TEST(ProcessWin32DeathTest, FatalWritesOneLineAndEndsWithStatusTwo) {
    const std::string path = standard_error_file();
    EXPECT_EXIT(
        {
            // cppcheck-suppress leakNoVarFunctionCall ; standard error until the process ends
            SetStdHandle(STD_ERROR_HANDLE, CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                                       CREATE_ALWAYS, 0, nullptr));
            platform::fatal("cannot start a task");
        },
        testing::ExitedWithCode(2), "");
    EXPECT_EQ(content(path), "word_relay: cannot start a task\r\n");
    DeleteFileA(path.c_str());
}

}  // namespace
