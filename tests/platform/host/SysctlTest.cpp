/*
 * Checks a sysctl interface answered from the files of /proc and /sys in a fixture tree. Values
 * are asked for by name or by an array of numbers, and both follow the usual convention: the size
 * goes in as the buffer's capacity and comes out as the length of the value, with -1 and errno on
 * failure. Process records are the exception, where a missing process is a success of size 0. The
 * helpers plant process folders and executable headers in the layout the kernel and ELF use.
 */
#include "platform/host/Sysctl.hpp"

#include "tests/platform/host/HostFixture.hpp"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A process folder with the lines of stat and status the reader uses.
void process(const HostFixture& host, int pid, const std::string& comm, char state, int ppid, int pgrp,
             const std::string& uid) {
    // In stat the name stands in parentheses without any escaping, followed by the state, the
    // parent and the process group. A name with parentheses or spaces therefore puts the reader to
    // the test.
    std::string folder = "/proc/" + std::to_string(pid);
    host.write(folder + "/stat", std::to_string(pid) + " (" + comm + ") " + state + " " +
                                     std::to_string(ppid) + " " + std::to_string(pgrp) +
                                     " 0 0 -1 4194560 0 0 0 0\n");
    // The Uid line holds the real, effective, saved and file system ids in this order. The real
    // one is fixed at 1000, so a reader that takes the first column instead of the second gives
    // the wrong user.
    host.write(folder + "/status", "Name:\t" + comm + "\nUmask:\t0022\nState:\tS (sleeping)\nUid:\t1000\t" +
                                       uid + "\t" + uid + "\t" + uid + "\nGid:\t1000\t1000\t1000\t1000\n");
}

// Builds the 64 bytes of an ELF header with only the fields that matter here. The machine number
// takes bytes 18 and 19, low byte first: 183 becomes 0xb7 and 0x00.
std::string elfHeader(unsigned char elfClass, unsigned machine) {
    std::string header(64, '\0');
    header.replace(0, 4,
                   "\x7f"
                   "ELF");
    header[4] = static_cast<char>(elfClass);
    header[5] = 1; // little-endian
    header[18] = static_cast<char>(machine & 0xff);
    header[19] = static_cast<char>(machine >> 8);
    return header;
}

// Asks for one process by its id and hands back the size as well, since the size, not the result
// code, tells whether a record was found.
kinfo_proc record(const HostFixture& host, int pid, std::size_t& size) {
    int mib[4] = {CTL_KERN, KERN_PROC, KERN_PROC_PID, pid};
    kinfo_proc info;
    size = sizeof info;
    EXPECT_EQ(Sysctl::byMib(host.root(), mib, 4, &info, &size), 0);
    return info;
}

} // namespace

TEST(SysctlTest, ModelIsAskedForItsSizeThenRead) {
    HostFixture host;
    host.write("/sys/class/dmi/id/product_name", "MacBookPro15,1\n");
    std::size_t size = 0;
    // A null buffer asks for the length only. "MacBookPro15,1" has 14 characters and the
    // terminating NUL makes 15; the line break of the file is not counted.
    ASSERT_EQ(Sysctl::byName(host.root(), "hw.model", nullptr, &size), 0);
    EXPECT_EQ(size, 15u);
    // Filled with 'x' so that the comparison below succeeds only if the call writes the NUL
    // itself.
    std::vector<char> buffer(size, 'x');
    ASSERT_EQ(Sysctl::byName(host.root(), "hw.model", buffer.data(), &size), 0);
    EXPECT_STREQ(buffer.data(), "MacBookPro15,1");
}

TEST(SysctlTest, AShortBufferIsFilledAsFarAsItGoes) {
    HostFixture host;
    host.write("/sys/class/dmi/id/product_name", "ThinkPad X1\n");
    char buffer[4] = {};
    std::size_t size = sizeof buffer;
    // The four bytes that fit are written although the call fails, and no NUL is among them. This
    // is why the check builds its string with an explicit length.
    EXPECT_EQ(Sysctl::byName(host.root(), "hw.model", buffer, &size), -1);
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_EQ(std::string(buffer, 4), "Thin");
}

TEST(SysctlTest, UnknownAndUnpublishedNamesAreNotFound) {
    HostFixture host;
    std::size_t size = 99;
    EXPECT_EQ(Sysctl::byName(host.root(), "hw.model", nullptr, &size), -1);
    EXPECT_EQ(errno, ENOENT);
    // A file that holds nothing but a line break counts as not published, the same as a missing
    // file.
    host.write("/sys/class/dmi/id/product_name", "\n");
    EXPECT_EQ(Sysctl::byName(host.root(), "hw.model", nullptr, &size), -1);
    EXPECT_EQ(Sysctl::byName(host.root(), "hw.nosuch", nullptr, &size), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(SysctlTest, MachineAndBootTime) {
    HostFixture host;
    host.write("/proc/sys/kernel/arch", "x86_64\n");
    host.write("/proc/stat", "cpu  1 2 3 4\nbtime 1700000123\nprocesses 4\n");
    char machine[32] = {};
    std::size_t size = sizeof machine;
    ASSERT_EQ(Sysctl::byName(host.root(), "hw.machine", machine, &size), 0);
    EXPECT_STREQ(machine, "x86_64");

    int mib[2] = {CTL_KERN, KERN_BOOTTIME};
    timeval boot{};
    size = sizeof boot;
    ASSERT_EQ(Sysctl::byMib(host.root(), mib, 2, &boot, &size), 0);
    // Two fields of 8 bytes each. The size is passed on unchanged to the request by name below,
    // where it is the capacity again.
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(boot.tv_sec, 1700000123);
    timeval byName{};
    ASSERT_EQ(Sysctl::byName(host.root(), "kern.boottime", &byName, &size), 0);
    EXPECT_EQ(byName.tv_sec, 1700000123);
}

TEST(SysctlTest, BootTimeFailsWithoutBtime) {
    HostFixture host;
    // The file is there but has no btime line. That must be an error, not a boot time of 0.
    host.write("/proc/stat", "cpu  1 2 3 4\n");
    int mib[2] = {CTL_KERN, KERN_BOOTTIME};
    timeval boot{};
    std::size_t size = sizeof boot;
    EXPECT_EQ(Sysctl::byMib(host.root(), mib, 2, &boot, &size), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(SysctlTest, ProcessRecordTakesTheNameUpToTheLastParenthesisAndTheEffectiveUser) {
    HostFixture host;
    // Ending the name at the first closing parenthesis would give "my (odd" and shift all the
    // fields after it. The user id is 2 to the power of 32 less 2, which does not fit a signed
    // 32-bit number, so it has to be read and kept as unsigned.
    process(host, 42, "my (odd) name", 'S', 1, 42, "4294967294");
    std::size_t size = 0;
    kinfo_proc info = record(host, 42, size);
    EXPECT_EQ(size, sizeof(kinfo_proc));
    EXPECT_STREQ(info.kp_proc.p_comm, "my (odd) name");
    EXPECT_EQ(info.kp_proc.p_stat, SSLEEP);
    EXPECT_EQ(info.kp_eproc.e_ppid, 1);
    EXPECT_EQ(info.kp_eproc.e_pgid, 42);
    EXPECT_EQ(info.kp_eproc.e_ucred.cr_uid, 4294967294u);
}

TEST(SysctlTest, ProcessStatesMapToTheKernelCodes) {
    struct Case {
        char state;
        std::int8_t code;
    };
    const Case cases[] = {{'R', SRUN},  {'S', SSLEEP}, {'D', SSLEEP}, {'I', SSLEEP},
                          {'T', SSTOP}, {'t', SSTOP},  {'Z', SZOMB},  {'X', SZOMB}};
    HostFixture host;
    // Each case takes the next id, so one tree can hold them all without one case overwriting
    // another.
    int pid = 100;
    for (const auto& c : cases) {
        process(host, pid, "p", c.state, 1, 1, "0");
        std::size_t size = 0;
        EXPECT_EQ(record(host, pid, size).kp_proc.p_stat, c.code) << c.state;
        ++pid;
    }
}

TEST(SysctlTest, ProcessNamesKeepSixteenBytes) {
    HostFixture host;
    process(host, 7, "abcdefghijklmnop", 'R', 1, 7, "0");
    // Twenty letters are cut to sixteen, while the sixteen of process 7 stay whole. Comparing as C
    // strings also requires a NUL after the sixteenth byte.
    process(host, 8, "abcdefghijklmnopqrst", 'R', 1, 8, "0");
    std::size_t size = 0;
    EXPECT_STREQ(record(host, 7, size).kp_proc.p_comm, "abcdefghijklmnop");
    EXPECT_STREQ(record(host, 8, size).kp_proc.p_comm, "abcdefghijklmnop");
}

TEST(SysctlTest, AProcessThatIsGoneGivesNoRecord) {
    HostFixture host;
    int mib[4] = {CTL_KERN, KERN_PROC, KERN_PROC_PID, 555};
    kinfo_proc info;
    std::size_t size = sizeof info;
    // The call succeeds and the size drops to 0. A caller that looks only at the result would read
    // a record that was never filled.
    EXPECT_EQ(Sysctl::byMib(host.root(), mib, 4, &info, &size), 0);
    EXPECT_EQ(size, 0u);
}

TEST(SysctlTest, CPUTypeComesFromTheExecutablesHeader) {
    struct Case {
        unsigned machine;
        cpu_type_t type;
    };
    // The types come in pairs that differ by 16777216: 16777223 and 7, 16777228 and 12, 16777234
    // and 18. The planted header has the same class byte in every case, so the type must follow
    // from the machine number alone.
    const Case cases[] = {{62, 16777223}, {3, 7}, {183, 16777228}, {40, 12}, {21, 16777234}, {20, 18}};
    HostFixture host;
    int mib[CTL_MAXNAME] = {};
    std::size_t length = CTL_MAXNAME;
    // Fills in the start of the array and sets length to the count of numbers used. The process id
    // goes right after them, so the requests below pass length + 1.
    ASSERT_EQ(Sysctl::nameToMib("sysctl.proc_cputype", mib, &length), 0);
    int pid = 10;
    for (const auto& c : cases) {
        host.write("/proc/" + std::to_string(pid) + "/exe", elfHeader(2, c.machine));
        mib[length] = pid;
        cpu_type_t type = 0;
        std::size_t size = sizeof type;
        ASSERT_EQ(Sysctl::byMib(host.root(), mib, static_cast<unsigned>(length + 1), &type, &size), 0)
            << c.machine;
        EXPECT_EQ(type, c.type) << c.machine;
        ++pid;
    }
    // Not an executable, and no executable at all.
    host.write("/proc/90/exe", "#!/bin/sh\n");
    // Process 90 has a file without an ELF header and 91 has no folder at all. Both must fail
    // instead of leaving the type at 0 with a success code.
    for (int missing : {90, 91}) {
        mib[length] = missing;
        cpu_type_t type = 0;
        std::size_t size = sizeof type;
        EXPECT_EQ(Sysctl::byMib(host.root(), mib, static_cast<unsigned>(length + 1), &type, &size), -1);
    }
}

TEST(SysctlTest, NameToMibKnowsOnlyTheCPUTypeName) {
    int mib[CTL_MAXNAME] = {};
    std::size_t length = CTL_MAXNAME;
    EXPECT_EQ(Sysctl::nameToMib("kern.nosuch", mib, &length), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(SysctlTest, UnameReadsTheKernelNamesOrFailsWhole) {
    HostFixture host;
    host.write("/proc/sys/kernel/ostype", "Linux\n");
    host.write("/proc/sys/kernel/hostname", "studio\n");
    host.write("/proc/sys/kernel/osrelease", "6.1.0-18-amd64\n");
    host.write("/proc/sys/kernel/version", "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1\n");
    host.write("/proc/sys/kernel/arch", "x86_64\n");
    host_utsname names;
    ASSERT_EQ(Sysctl::uname(host.root(), names), 0);
    EXPECT_STREQ(names.sysname, "Linux");
    EXPECT_STREQ(names.nodename, "studio");
    EXPECT_STREQ(names.release, "6.1.0-18-amd64");
    EXPECT_STREQ(names.version, "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1");
    EXPECT_STREQ(names.machine, "x86_64");

    // With one of the five files gone the whole call fails, though the other four could still be
    // read.
    std::filesystem::remove(host / "/proc/sys/kernel/hostname");
    host_utsname none;
    EXPECT_EQ(Sysctl::uname(host.root(), none), -1);
}
