#include "platform/host/ProcessPrograms.hpp"

#include "tests/platform/host/HostFixture.hpp"
#include "tests/support/RunningProgram.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const ProcessPrograms::Program* find(const std::vector<ProcessPrograms::Program>& list, std::int64_t pid) {
    auto at =
        std::find_if(list.begin(), list.end(), [pid](const auto& p) { return p.processIdentifier == pid; });
    return at == list.end() ? nullptr : &*at;
}

} // namespace

// The kernel's name is cut to 15 bytes; the program file is known by the exe link, else by the
// first word of the command line.
TEST(ProcessProgramsTest, AProcessIsKnownByItsProgramFile) {
    HostFixture host;
    const std::string helper =
        "/Applications/Runner.app/Contents/Library/LoginItems/Runner Helper.app/Contents/MacOS/Runner Helper";
    struct Case {
        int pid;
        const char* exe;                // the link's target; none when null
        std::vector<std::string> words; // the command line
        const char* comm;
        std::string path;
    };
    const Case cases[] = {
        {10,
         "/usr/lib/chromium/chromium-browser",
         {"chromium-browser", "--type=renderer"},
         "chromium-browse",
         "/usr/lib/chromium/chromium-browser"},
        {11,
         "/opt/google/chrome/google-chrome-stable (deleted)",
         {},
         "google-chrome-s",
         "/opt/google/chrome/google-chrome-stable"},
        {12,
         nullptr,
         {"/opt/google/chrome/google-chrome-stable", "--no-sandbox"},
         "google-chrome-s",
         "/opt/google/chrome/google-chrome-stable"},
        {13, nullptr, {helper, "-x"}, "Runner Helper", helper},
        {14, nullptr, {}, "kthreadd", ""},
    };
    for (const Case& c : cases) {
        const std::string folder = "/proc/" + std::to_string(c.pid);
        host.folder(folder);
        if (c.exe) host.link(c.exe, folder + "/exe");
        std::string cmdline;
        for (const std::string& word : c.words)
            cmdline += word + '\0';
        host.write(folder + "/cmdline", cmdline);
        host.write(folder + "/comm", std::string(c.comm) + "\n");
    }
    host.folder("/proc/self");
    const auto list = ProcessPrograms::list(host.root());
    ASSERT_EQ(list.size(), std::size(cases));
    for (const Case& c : cases) {
        const auto* program = find(list, c.pid);
        ASSERT_TRUE(program) << c.pid;
        EXPECT_EQ(program->path, c.path) << c.pid;
        EXPECT_EQ(program->command, c.comm) << c.pid;
        EXPECT_EQ(program->userIdentifier, static_cast<std::int64_t>(::geteuid())) << c.pid;
    }
    EXPECT_TRUE(ProcessPrograms::isRunning(host.root(), 12));
    EXPECT_FALSE(ProcessPrograms::isRunning(host.root(), 15));
    EXPECT_FALSE(ProcessPrograms::isRunning(host.root(), 0));
    EXPECT_TRUE(ProcessPrograms::list(host.root() + "/none").empty());
}

TEST(ProcessProgramsTest, ARealProcessUnderALongNameIsKnownByItsFile) {
    HostFixture host;
    const std::filesystem::path program = host / "/bin/tidvel-long-program-name";
    RunningProgram running(program);
    ASSERT_GT(running.pid(), 0);
    const auto list = ProcessPrograms::list("");
    const auto* found = find(list, running.pid());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->command, "tidvel-long-pro");
    EXPECT_EQ(found->path, program.string());
    EXPECT_TRUE(ProcessPrograms::isRunning("", running.pid()));
}
