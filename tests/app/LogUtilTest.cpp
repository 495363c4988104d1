/*
 * Checks the text LogUtil writes to standard output and the strings it builds from a file path, a
 * method name and a line number. Most tests that log run their calls inside capture, which takes
 * over stdout for that time and returns the lines, so whole lines can be compared. Where the
 * position comes from the call itself, the expected number is read from __LINE__ beside the call
 * or blanked by withoutLineNumber, so edits elsewhere don't break the test. The tests of line and
 * methodNameOf are plain tables of input and expected result.
 */
#include "app/LogUtil.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <vector>

namespace {
// Returned lines have no newline, and empty ones are kept: "a\n\nb\n" gives "a", "" and "b". Calls
// must not be nested, since gtest allows one stdout capture at a time.
std::vector<std::string> capture(const std::function<void()>& write) {
    testing::internal::CaptureStdout();
    write();
    const std::string out = testing::internal::GetCapturedStdout();
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (auto nl = out.find('\n'); nl != std::string::npos; from = nl + 1, nl = out.find('\n', from))
        lines.push_back(out.substr(from, nl - from));
    // After the loop, from is one past the last newline, so it equals the size only if no
    // unterminated tail was left out of lines.
    EXPECT_EQ(from, out.size()) << "every line ends in a newline";
    return lines;
}

int helperLine = 0;
void logFromHelper() {
    // The log call must stay on the very next line, or the + 1 is wrong.
    helperLine = __LINE__ + 1;
    LogUtil::log("from helper");
}

std::string withoutLineNumber(const std::string& line) {
    return std::regex_replace(line, std::regex(R"(\[\d+\]:)"), "[]:");
}
} // namespace

TEST(LogUtil, LineJoinsFilePartMethodLineAndMessage) {
    struct Case {
        const char* file;
        const char* expected;
    };
    // Each "cpp" is cut from the file name and the method follows directly, so the dot in the
    // result is the file name's own. "ccpppp.cpp" loses two and leaves "cpp.", whose letters only
    // met after the cut. "Header.hpp" has none to lose, hence no dot before the method.
    const Case cases[] = {
        {"/src/app/XPCUtil.cpp", "XPCUtil.installHelper(reply:)[42]:msg"},
        {"XPCUtil.cpp", "XPCUtil.installHelper(reply:)[42]:msg"},        // no folder part
        {"/src/cppcheck/Acppb.cpp", "Ab.installHelper(reply:)[42]:msg"}, // letters inside the name go too
        {"/src/ccpppp.cpp", "cpp.installHelper(reply:)[42]:msg"},        // one pass, left to right
        {"/src/Header.hpp", "Header.hppinstallHelper(reply:)[42]:msg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogUtil::line("msg", c.file, "installHelper(reply:)", 42), c.expected);
}

TEST(LogUtil, DefaultsNameTheCallersPosition) {
    auto lines = capture(logFromHelper);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "LogUtilTest.logFromHelper()[" + std::to_string(helperLine) + "]:from helper");

    // debug and info forward their caller's position, so both lines are the same.
    int line = 0;
    // All three statements share one source line, so line holds the number both calls report.
    lines = capture([&] {
        // clang-format off
        line = __LINE__; LogUtil::debug("same"); LogUtil::info("same");
        // clang-format on
    });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_NE(lines[0].find("[" + std::to_string(line) + "]:same"), std::string::npos) << lines[0];
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ(lines[0].rfind("LogUtilTest.", 0), 0u) << lines[0];
}

TEST(LogUtil, MessagesOfOtherTypes) {
    auto lines = capture([] {
        LogUtil::log(42, "f.cpp", "m()", 1);
        LogUtil::log(std::int64_t{-9000000000}, "f.cpp", "m()", 1);
        LogUtil::log(true, "f.cpp", "m()", 1);
        LogUtil::log(false, "f.cpp", "m()", 1);
        LogUtil::log(0.1, "f.cpp", "m()", 1);
        LogUtil::log(std::string("text %d"), "f.cpp", "m()", 1);
        LogUtil::log(static_cast<const char*>(nullptr), "f.cpp", "m()", 1);
        LogUtil::debug(7, "f.cpp", "m()", 1);
        LogUtil::info(7, "f.cpp", "m()", 1);
    });
    const std::vector<std::string> expected = {"f.m()[1]:42",     "f.m()[1]:-9000000000", "f.m()[1]:true",
                                               "f.m()[1]:false",  "f.m()[1]:0.1",         "f.m()[1]:text %d",
                                               "f.m()[1]:(null)", "f.m()[1]:7",           "f.m()[1]:7"};
    EXPECT_EQ(lines, expected);
}

TEST(LogUtil, OsLogWritesTheMessageFromItsOwnPosition) {
    // The checks below go by index: 0 to 3 follow this order, 4 is the call without arguments.
    const LogType types[] = {LogType::debug, LogType::error, LogType::fault, LogType::info};
    std::vector<std::string> lines = capture([&] {
        for (LogType t : types)
            LogUtil::os_log("count %d of %@", nullptr, t, 42, "secret");
        LogUtil::os_log("no arguments");
    });
    ASSERT_EQ(lines.size(), 5u);
    for (const auto& l : lines) {
        EXPECT_EQ(l.rfind("LogUtil.os_log(_:dso:type:_:)[", 0), 0u) << l;
        EXPECT_EQ(l.find("42"), std::string::npos) << l;
        EXPECT_EQ(l.find("secret"), std::string::npos) << l;
    }
    EXPECT_EQ(withoutLineNumber(lines[0]), "LogUtil.os_log(_:dso:type:_:)[]:count %d of %@");
    EXPECT_NE(lines[1], lines[0]); // error goes through debug from a line of its own
    EXPECT_EQ(withoutLineNumber(lines[1]), withoutLineNumber(lines[0]));
    EXPECT_EQ(lines[2], lines[1]); // fault as error
    EXPECT_NE(lines[3], lines[0]);
    EXPECT_NE(lines[3], lines[1]);
    EXPECT_EQ(withoutLineNumber(lines[3]), withoutLineNumber(lines[0]));
    // The method part has colons of its own, so the search for the message starts after the
    // bracket.
    EXPECT_EQ(lines[4].substr(lines[4].find(':', lines[4].find(']'))), ":no arguments");
    EXPECT_EQ(withoutLineNumber(lines[4]), "LogUtil.os_log(_:dso:type:_:)[]:no arguments");
}

TEST(LogUtil, MethodNameFromCompilerSignature) {
    struct Case {
        const char* signature;
        const char* expected;
    };
    // Parentheses inside template arguments, as in std::function<void()>, must not be taken for
    // the parameter list, while those belonging to operator() are part of the name.
    const Case cases[] = {
        {"int main()", "main()"},
        {"static void XPCUtil::installHelper(std::function<void(bool)>)", "installHelper()"},
        {"XPCUtil::installHelper(std::function<void(bool)>)::<lambda()>", "installHelper()"},
        {"std::function<void()> XPCUtil::make(int) const", "make()"},
        {"T XPCUtil::tmpl(T) [with T = int]", "tmpl()"},
        {"bool XPCUtil::operator()(int)", "operator()()"},
        {"bool operator<(const A&, const A&)", "operator<()"},
        {"void ns::Outer<int, char>::run()", "run()"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogUtil::methodNameOf(c.signature), c.expected) << c.signature;
}

TEST(LogUtil, ConsoleLineWritesTheTextWholeAsOneLine) {
    // The explicit length keeps the NUL and the b; without it the string would end at "a".
    const std::string withNul("a\0b", 3);
    testing::internal::CaptureStdout();
    LogUtil::consoleLine("plain");
    LogUtil::consoleLine("");
    LogUtil::consoleLine(withNul);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "plain\n\n" + withNul + "\n");
}
