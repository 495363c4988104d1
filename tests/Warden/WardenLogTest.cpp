/*
 * Passes NSLog messages holding control characters, backslashes and malformed UTF-8, and requires
 * each to come out on standard error as one prefixed line.
 */
#include "Warden/WardenLog.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

TEST(WardenLogTest, ANameCannotWriteALineOfItsOwn) {
    // The prefix holds the pid of the running process, so it can only be built at run time.
    const std::string prefix = "Warden[" + std::to_string(::getpid()) + "] ";
    struct Case {
        std::string message;
        std::string logged;
    };
    const Case cases[] = {
        {"startTimeOut,/Users/a/My File.txt", "startTimeOut,/Users/a/My File.txt"},
        {"startTimeOut,/a\nWarden[1] exit with code 0", "startTimeOut,/a\\nWarden[1] exit with code 0"},
        {"x\r\x1b[2Kforged\t\x7f", "x\\r\\x1b[2Kforged\\t\\x7f"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"back\\nslash", "back\\\\nslash"},
        // Text stays readable; C1 controls (U+0085 next line, U+009B) and bytes that are not
        // UTF-8 are escaped, a line separator too.
        {"\xc3\xa9t\xc3\xa9 \xe6\x97\xa5", "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5"},
        {"a\xc2\x85"
         "b\xc2\x9b"
         "c",
         "a\\xc2\\x85b\\xc2\\x9bc"},
        {"bad\xff\xc3", "bad\\xff\\xc3"},
        {"sep\xe2\x80\xa8"
         "end",
         "sep\\xe2\\x80\\xa8end"},
    };
    for (const auto& c : cases) {
        // Capturing afresh for each case limits the comparison to one message; an unescaped
        // newline would make the captured text differ.
        testing::internal::CaptureStderr();
        NSLog(c.message);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), prefix + c.logged + "\n") << c.logged;
    }
}
