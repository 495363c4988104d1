/*
 * Checks how processes are found in /proc: which folders count as a process, which program file
 * each one runs and which files it has open. Most cases use a planted tree, where links, command
 * lines and status files can be combined freely. The rest pass an empty root, which means the
 * machine's own /proc, to show that the planted form agrees with the real kernel. The same rules
 * have to hold for the whole list and for a lookup by one id.
 */
#include "platform/host/ProcessPrograms.hpp"

#include "tests/platform/host/HostFixture.hpp"
#include "tests/support/RunningProgram.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Gives null when the id is not listed. The pointer leads into the given vector, so the vector
// must outlive it and stay unchanged.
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
        // Empty for a process without arguments, as a kernel thread has none.
        std::vector<std::string> words; // the command line
        const char* comm;
        std::string path;
    };
    // Process 11 has the kernel's " (deleted)" mark on its link, which is not part of the path.
    // Process 12 has no link and falls back on its first word. Process 13 shows that spaces inside
    // that word do not end it. Process 14 has neither source and is still listed, with an empty
    // path.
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
        // Each word ends with a NUL, as in the real cmdline file. This is what keeps the helper's
        // path, with its spaces, one word.
        for (const std::string& word : c.words)
            cmdline += word + '\0';
        host.write(folder + "/cmdline", cmdline);
        host.write(folder + "/comm", std::string(c.comm) + "\n");
        // The Tgid equals the folder's own id, which marks the folder as a process and not as a
        // thread of another one.
        host.write(folder + "/status",
                   "Name:\t" + std::string(c.comm) + "\nTgid:\t" + std::to_string(c.pid) + "\n");
    }
    // The real /proc has names that are no ids, too. The size check below fails if this one is
    // listed.
    host.folder("/proc/self");
    const auto list = ProcessPrograms::list(host.root());
    ASSERT_EQ(list.size(), std::size(cases));
    for (const Case& c : cases) {
        const auto* program = find(list, c.pid);
        ASSERT_TRUE(program) << c.pid;
        EXPECT_EQ(program->path, c.path) << c.pid;
        EXPECT_EQ(program->command, c.comm) << c.pid;
        // The planted status has no Uid line. What the test creates belongs to its effective user,
        // and that is the identifier expected here.
        EXPECT_EQ(program->userIdentifier, static_cast<std::int64_t>(::geteuid())) << c.pid;
    }
    EXPECT_TRUE(ProcessPrograms::process(host.root(), 12).has_value());
    EXPECT_FALSE(ProcessPrograms::process(host.root(), 15).has_value());
    EXPECT_FALSE(ProcessPrograms::process(host.root(), 0).has_value());
    EXPECT_TRUE(ProcessPrograms::list(host.root() + "/none").empty());
}

TEST(ProcessProgramsTest, ARealProcessUnderALongNameIsKnownByItsFile) {
    HostFixture host;
    // The name is longer than the 15 bytes the kernel keeps, so the command is cut to
    // "tidvel-long-pro" while the path must still be whole.
    const std::filesystem::path program = host / "/bin/tidvel-long-program-name";
    RunningProgram running(program);
    ASSERT_GT(running.pid(), 0);
    const auto list = ProcessPrograms::list("");
    const auto* found = find(list, running.pid());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->command, "tidvel-long-pro");
    EXPECT_EQ(found->path, program.string());
    EXPECT_TRUE(ProcessPrograms::process("", running.pid()).has_value());
}

// proc/ answers for the id of every thread as for its process, and the thread's folder shows the
// process's program: a thread's id is no process. A process's folder tells its thread group.
TEST(ProcessProgramsTest, OnlyAProcessOwnIdNamesIt) {
    HostFixture host;
    struct Case {
        std::int64_t pid;
        const char* status; // none when null
        bool process;
    };
    // Process 21 is a thread of 20, since its Tgid names another id. Process 22 shows that the
    // Tgid line alone is enough, and 23 that without a status nothing is a process. In 24 the name
    // contains "Tgid: 24", so only a line that begins with the key may count, and that one says 7.
    const Case cases[] = {
        {20, "Name:\tchrome\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t20\nNgid:\t0\nPid:\t20\n", true},
        {21, "Name:\tchrome\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t20\nNgid:\t0\nPid:\t21\n", false},
        {22, "Tgid:\t22\n", true},
        {23, nullptr, false},
        {24, "Name:\tTgid: 24\nTgid:\t7\n", false},
    };
    for (const Case& c : cases) {
        const std::string folder = "/proc/" + std::to_string(c.pid);
        // Every case gets the same program link, so the link cannot be what tells a process from a
        // thread.
        host.link("/opt/google/chrome/chrome", folder + "/exe");
        if (c.status) host.write(folder + "/status", c.status);
    }
    for (const Case& c : cases) {
        const auto process = ProcessPrograms::process(host.root(), c.pid);
        EXPECT_EQ(process.has_value(), c.process) << c.pid;
        if (process) {
            EXPECT_EQ(process->processIdentifier, c.pid);
            EXPECT_EQ(process->path, "/opt/google/chrome/chrome");
        }
    }
    EXPECT_FALSE(ProcessPrograms::process(host.root(), 25)) << "no folder";
    EXPECT_FALSE(ProcessPrograms::process(host.root(), 0));
    EXPECT_FALSE(ProcessPrograms::process(host.root(), -20));

    // The machine's own: a thread of this very process.
    std::promise<pid_t> id;
    // Holds the thread until the lookups are over. Its folder in /proc goes away when it ends, and
    // the check would then pass for the wrong reason.
    std::promise<void> done;
    std::thread thread([&] {
        id.set_value(::gettid());
        done.get_future().wait();
    });
    const pid_t tid = id.get_future().get();
    // A process's first thread has the process id as its own id, which is why a second thread is
    // needed here.
    ASSERT_NE(tid, ::getpid());
    EXPECT_FALSE(ProcessPrograms::process("", tid));
    EXPECT_TRUE(ProcessPrograms::process("", ::getpid()));
    done.set_value();
    thread.join();
}

// The files a process has open, by the paths the kernel gives them.
TEST(ProcessProgramsTest, TheFilesAProcessHasOpenAreListed) {
    HostFixture host;
    host.link("/home/user/.config/chromium/Default/History", "/proc/30/fd/3");
    host.link("/home/user/.config/chromium/Default/Cookies (deleted)", "/proc/30/fd/17");
    host.link("socket:[4242]", "/proc/30/fd/4");
    host.folder("/proc/31/fd");
    // The expected order is by descriptor number: 3, 4, 17. Sorting the names as text would put 17
    // first, and the links were made in the order 3, 17, 4. A socket keeps the kernel's text for
    // it, and the " (deleted)" mark is removed.
    EXPECT_EQ(ProcessPrograms::openFiles(host.root(), 30),
              (std::vector<std::string>{"/home/user/.config/chromium/Default/History", "socket:[4242]",
                                        "/home/user/.config/chromium/Default/Cookies"}));
    // A process with nothing open and a process that does not exist both give an empty list.
    EXPECT_TRUE(ProcessPrograms::openFiles(host.root(), 31).empty());
    EXPECT_TRUE(ProcessPrograms::openFiles(host.root(), 32).empty());

    host.write("/opened file", "");
    // The kernel reports the path with symbolic links resolved, so the expected path must be
    // resolved too, in case the temporary folder is reached through a link.
    const std::string file = std::filesystem::canonical(host / "/opened file").string();
    std::ifstream opened(file);
    ASSERT_TRUE(opened);
    const std::vector<std::string> files = ProcessPrograms::openFiles("", ::getpid());
    EXPECT_NE(std::find(files.begin(), files.end(), file), files.end());
}
