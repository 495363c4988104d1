/*
 * Checks the process list built from a made-up /proc tree. The tests write stat, status and exe
 * files into a host fixture, make that fixture the root through a scope object, and compare the
 * records that come back. Console output is captured where it matters, since failures are reported
 * as one line there and not thrown. The scope is declared after the fixture, so it ends before the
 * fixture does.
 */
#include "app/ProcessAPI.hpp"

#include "platform/host/HostRoot.hpp"
#include "tests/platform/host/HostFixture.hpp"

#include <gtest/gtest.h>
#include <regex>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Writes one process as the kernel would show it. The name in stat is the one the tests expect
// back, while status holds the fixed name x and repeats the user id for its four fields. Without
// executable there is no exe file, so no CPU type can be read.
void process(const HostFixture& host, int pid, const std::string& comm, char state, int ppid, int pgrp,
             const std::string& uid, bool executable = true) {
    std::string folder = "/proc/" + std::to_string(pid);
    host.write(folder + "/stat", std::to_string(pid) + " (" + comm + ") " + state + " " +
                                     std::to_string(ppid) + " " + std::to_string(pgrp) + " 0 0 -1 0\n");
    host.write(folder + "/status", "Name:\tx\nUid:\t" + uid + "\t" + uid + "\t" + uid + "\t" + uid + "\n");
    if (executable) {
        std::string header(64, '\0');
        header.replace(0, 4,
                       "\x7f"
                       "ELF");
        // Class 2 is 64-bit and data encoding 1 is little-endian, so the machine number has its
        // low byte at offset 18 and a zero after it.
        header[4] = 2;
        header[5] = 1;
        header[18] = 62; // x86-64
        host.write(folder + "/exe", header);
    }
}

} // namespace

TEST(ProcessAPITest, OneRecordPerTaskInTheKernelsOrder) {
    HostFixture host;
    HostRoot::Scope scope(host.root());
    process(host, 1, "init", 'S', 0, 1, "0");
    process(host, 812, "Tidvel", 'R', 1, 812, "501");
    process(host, 90, "zombie", 'Z', 1, 90, "4294967294");
    // Not a number, so it must not add a fourth record.
    host.folder("/proc/self");
    CaptureStdout();
    auto processes = ProcessAPI::list();
    EXPECT_EQ(GetCapturedStdout(), "");
    ASSERT_EQ(processes.size(), 3u);
    EXPECT_EQ(processes[0].pid(), 1);
    EXPECT_EQ(processes[1].pid(), 90);
    EXPECT_EQ(processes[2].pid(), 812);
    const auto& tidvel = processes[2];
    EXPECT_EQ(tidvel.ppid(), 1);
    EXPECT_EQ(tidvel.pgid(), 812);
    EXPECT_EQ(tidvel.uid(), 501);
    EXPECT_EQ(tidvel.command(), "Tidvel");
    EXPECT_EQ(tidvel.arch(), CPU_TYPE_X86_64);
    EXPECT_EQ(tidvel.status(), 2);
    // A user id with the top bit set stays positive.
    EXPECT_EQ(processes[1].uid(), 4294967294);
    EXPECT_EQ(processes[1].status(), 5);
}

TEST(ProcessAPITest, CommandNamesKeepSixteenBytesAndReplaceIllFormedOnes) {
    HostFixture host;
    HostRoot::Scope scope(host.root());
    process(host, 2, "abcdefghijklmnop", 'S', 1, 2, "0");
    // E9 opens a three-byte UTF-8 sequence that never continues, so it comes back as U+FFFD, the
    // bytes EF BF BD.
    process(host, 3, "caf\xE9", 'S', 1, 3, "0");
    auto processes = ProcessAPI::list();
    ASSERT_EQ(processes.size(), 2u);
    EXPECT_EQ(processes[0].command(), "abcdefghijklmnop");
    EXPECT_EQ(processes[1].command(), "caf\xEF\xBF\xBD");
}

TEST(ProcessAPITest, AnUnreadableCPUTypeGivesAnyAndOneLine) {
    HostFixture host;
    HostRoot::Scope scope(host.root());
    process(host, 5, "kthreadd", 'S', 0, 0, "0", false);
    process(host, 6, "bash", 'S', 1, 6, "1000");
    CaptureStdout();
    auto processes = ProcessAPI::list();
    std::string out = GetCapturedStdout();
    ASSERT_EQ(processes.size(), 2u);
    EXPECT_EQ(processes[0].arch(), CPU_TYPE_ANY);
    EXPECT_EQ(processes[0].command(), "kthreadd");
    EXPECT_EQ(processes[1].arch(), CPU_TYPE_X86_64);
    // The line number is matched as digits, so edits to the source do not break the test.
    std::regex line("ERROR - " + std::string(TIDVEL_SOURCE_DIR) +
                    "/app/ProcessAPI\\.cpp:arch\\(pid:\\):[0-9]+ - -1\n");
    EXPECT_TRUE(std::regex_match(out, line)) << out;
}

TEST(ProcessAPITest, ProcessesThatEndDuringTheWalkAreLeftOut) {
    HostFixture host;
    HostRoot::Scope scope(host.root());
    process(host, 7, "stays", 'S', 1, 7, "0");
    host.folder("/proc/8"); // gone: its files are no longer there
    auto processes = ProcessAPI::list();
    ASSERT_EQ(processes.size(), 1u);
    EXPECT_EQ(processes[0].pid(), 7);
}

TEST(ProcessAPITest, NoProcessFolderWritesOneLineAndListsNothing) {
    HostFixture host;
    HostRoot::Scope scope(host.root());
    CaptureStdout();
    auto processes = ProcessAPI::list();
    EXPECT_EQ(GetCapturedStdout(), "ERROR - " + std::string(TIDVEL_SOURCE_DIR) +
                                       "/app/ProcessAPI.cpp:list() - Need root - kern_return_t: 5\n");
    EXPECT_TRUE(processes.empty());
}

TEST(ProcessAPITest, StatusMayBeOverwritten) {
    ProcessAPI::ProcessInfo info(1, 0, 1, 0, "init", CPU_TYPE_ARM64, 3);
    info.setStatus(4);
    EXPECT_EQ(info.status(), 4);
    // The 64-bit types are the base number plus 0x01000000: 16777216 + 12 and 16777216 + 18.
    EXPECT_EQ(CPU_TYPE_ARM64, 16777228);
    EXPECT_EQ(CPU_TYPE_POWERPC64, 16777234);
    EXPECT_EQ(CPU_TYPE_I386, 7);
}
