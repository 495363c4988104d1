/*
 * Checks the records that MachHost fills from /proc and /sys under a HostFixture root: processor
 * ticks, processor and memory totals, page counts and load. The tests write the files a call
 * reads, then compare the record with numbers worked out from their text. Where a needed file or
 * line is missing or malformed, the call must report KERN_FAILURE, or -1 in the case of
 * loadAverage. meminfo() and pages() supply the memory text and the matching page counts.
 */
#include "platform/host/MachHost.hpp"

#include "tests/platform/host/HostFixture.hpp"

#include <gtest/gtest.h>

namespace {

// Two memory texts, with and without the Zswap lines. The first also has Active(anon), which must
// not be taken for Active: that would give 1000000 kB instead of 4194304.
const char* meminfo(bool zswap) {
    return zswap ? "MemTotal:       16777216 kB\n"
                   "MemFree:         1048576 kB\n"
                   "MemAvailable:    8388608 kB\n"
                   "Active:          4194304 kB\n"
                   "Inactive:        2097152 kB\n"
                   "Active(anon):    1000000 kB\n"
                   "Unevictable:       65536 kB\n"
                   "SUnreclaim:       131072 kB\n"
                   "KernelStack:       32768 kB\n"
                   "PageTables:        32768 kB\n"
                   "Zswap:            524288 kB\n"
                   "Zswapped:        1572864 kB\n"
                 : "MemTotal:        8388608 kB\n"
                   "MemFree:          262144 kB\n"
                   "Active:          1048576 kB\n"
                   "Inactive:         524288 kB\n"
                   "Unevictable:           0 kB\n"
                   "SUnreclaim:        65536 kB\n"
                   "KernelStack:       16384 kB\n"
                   "PageTables:        16384 kB\n";
}

// The page size is asked for rather than assumed, so the expectations hold on machines with larger
// pages. With 4096-byte pages, 1048576 kB are 262144 pages.
std::uint64_t pages(std::uint64_t kB) {
    return kB * 1024 / MachHost::pageSize();
}

} // namespace

TEST(MachHostTest, CPUTicksComeFromTheFirstCPULineWithInterruptsAsSystemAndIOWaitAsIdle) {
    HostFixture host;
    // user nice system idle iowait irq softirq steal guest guest_nice
    host.write("/proc/stat", "cpu  300 100 70 1400 100 20 10 55 0 0\n"
                             "cpu0 1 2 3 4 5 6 7 8 0 0\n"
                             "intr 12345\nbtime 1700000000\n");
    host_cpu_load_info info;
    ASSERT_EQ(MachHost::cpuLoadInfo(host.root(), info), KERN_SUCCESS);
    EXPECT_EQ(info.cpu_ticks[CPU_STATE_USER], 300u);
    // System is 70 + 20 irq + 10 softirq = 100, and idle is 1400 + 100 iowait = 1500. The 55 steal
    // ticks are in none of the four states.
    EXPECT_EQ(info.cpu_ticks[CPU_STATE_SYSTEM], 100u);
    EXPECT_EQ(info.cpu_ticks[CPU_STATE_IDLE], 1500u);
    EXPECT_EQ(info.cpu_ticks[CPU_STATE_NICE], 100u);
}

TEST(MachHostTest, CPUTicksKeepCountersBeyondThirtyTwoBits) {
    HostFixture host;
    // These are 2^33 and 2^32, which would both become 0 if cut to 32 bits. The line also stops
    // after idle, so the later counters are optional.
    host.write("/proc/stat", "cpu  8589934592 0 1 4294967296\n");
    host_cpu_load_info info;
    ASSERT_EQ(MachHost::cpuLoadInfo(host.root(), info), KERN_SUCCESS);
    EXPECT_EQ(info.cpu_ticks[CPU_STATE_USER], 8589934592u);
    EXPECT_EQ(info.cpu_ticks[CPU_STATE_IDLE], 4294967296u);
}

TEST(MachHostTest, CPUTicksFailWithoutAUsableLineAndLeaveTheRecord) {
    // In order: no file, an empty file, only a per-processor line, too few counters, and words
    // instead of numbers.
    const char* bodies[] = {nullptr, "", "cpu0 1 2 3 4\n", "cpu  1 2\n", "cpu  a b c d\n"};
    for (const char* body : bodies) {
        HostFixture host;
        if (body) host.write("/proc/stat", body);
        host_cpu_load_info info;
        // A marker value: if it is still 7 afterwards, the failed call did not overwrite it.
        info.cpu_ticks[CPU_STATE_USER] = 7;
        EXPECT_EQ(MachHost::cpuLoadInfo(host.root(), info), KERN_FAILURE) << (body ? body : "(no file)");
        EXPECT_EQ(info.cpu_ticks[CPU_STATE_USER], 7u);
    }
}

TEST(MachHostTest, BasicInfoCountsOnlineProcessorsAndCoresAndTheMemory) {
    HostFixture host;
    host.write("/proc/meminfo", meminfo(true));
    host.cpus(8, 2);
    host_basic_info info;
    ASSERT_EQ(MachHost::basicInfo(host.root(), info), KERN_SUCCESS);
    EXPECT_EQ(info.logical_cpu, 8);
    // Eight processors at two per core share core ids 0 to 3 in one package, which makes four
    // cores.
    EXPECT_EQ(info.physical_cpu, 4);
    EXPECT_EQ(info.max_mem, 17179869184u);
}

TEST(MachHostTest, BasicInfoLeavesOutOfflineProcessors) {
    HostFixture host;
    host.write("/proc/meminfo", meminfo(false));
    host.cpus(4, 1);
    // Replaces the list written by cpus(), while the topology files of processor 2 stay. The
    // counts must follow the online list: 0, 1 and 3.
    host.write("/sys/devices/system/cpu/online", "0-1,3\n");
    host_basic_info info;
    ASSERT_EQ(MachHost::basicInfo(host.root(), info), KERN_SUCCESS);
    EXPECT_EQ(info.logical_cpu, 3);
    EXPECT_EQ(info.physical_cpu, 3);
}

TEST(MachHostTest, BasicInfoWithoutTopologyCountsEveryProcessorAsACore) {
    HostFixture host;
    host.write("/proc/meminfo", meminfo(false));
    host.write("/sys/devices/system/cpu/online", "0-5\n");
    host_basic_info info;
    ASSERT_EQ(MachHost::basicInfo(host.root(), info), KERN_SUCCESS);
    EXPECT_EQ(info.physical_cpu, 6);
    EXPECT_EQ(info.logical_cpu, 6);
}

TEST(MachHostTest, BasicInfoFailsWithoutMemoryOrProcessorList) {
    {
        HostFixture host;
        host.cpus(2, 1);
        host_basic_info info;
        EXPECT_EQ(MachHost::basicInfo(host.root(), info), KERN_FAILURE);
    }
    {
        HostFixture host;
        host.write("/proc/meminfo", meminfo(false));
        host_basic_info info;
        EXPECT_EQ(MachHost::basicInfo(host.root(), info), KERN_FAILURE);
    }
}

TEST(MachHostTest, PageCountsWithZswapPresentAndAbsent) {
    struct Case {
        bool zswap;
        std::uint64_t free, active, inactive, wired, compressed;
    };
    // Wired memory is the sum of Unevictable, SUnreclaim, KernelStack and PageTables. Compressed
    // is the Zswap line, 524288 kB, not the larger Zswapped; without that line it is 0 and the
    // call still succeeds.
    const Case cases[] = {
        {true, 1048576, 4194304, 2097152, 65536 + 131072 + 32768 + 32768, 524288},
        {false, 262144, 1048576, 524288, 65536 + 16384 + 16384, 0},
    };
    for (const auto& c : cases) {
        HostFixture host;
        host.write("/proc/meminfo", meminfo(c.zswap));
        vm_statistics64 vm;
        ASSERT_EQ(MachHost::vmStatistics64(host.root(), vm), KERN_SUCCESS);
        EXPECT_EQ(vm.free_count, pages(c.free)) << c.zswap;
        EXPECT_EQ(vm.active_count, pages(c.active)) << c.zswap;
        EXPECT_EQ(vm.inactive_count, pages(c.inactive)) << c.zswap;
        EXPECT_EQ(vm.wire_count, pages(c.wired)) << c.zswap;
        EXPECT_EQ(vm.compressor_page_count, pages(c.compressed)) << c.zswap;
    }
}

TEST(MachHostTest, PageCountsFailWithoutTheMainLines) {
    HostFixture host;
    // Active and Inactive are missing, which must fail rather than count as zero pages.
    host.write("/proc/meminfo", "MemTotal: 100 kB\nMemFree: 10 kB\n");
    vm_statistics64 vm;
    EXPECT_EQ(MachHost::vmStatistics64(host.root(), vm), KERN_FAILURE);
}

TEST(MachHostTest, LoadRecordsAreScaledByAThousand) {
    HostFixture host;
    host.cpus(4, 1);
    host.write("/proc/loadavg", "1.50 0.25 6.00 3/250 9999\n");
    host.folder("/proc/1");
    host.folder("/proc/20");
    // Not a number, so it must not add to the task count of 2.
    host.folder("/proc/self");
    host_load_info load;
    ASSERT_EQ(MachHost::loadInfo(host.root(), load), KERN_SUCCESS);
    EXPECT_EQ(load.avenrun[0], 1500);
    EXPECT_EQ(load.avenrun[1], 250);
    EXPECT_EQ(load.avenrun[2], 6000);
    // Four processors: what the load leaves idle, and a falling share beyond a full load.
    EXPECT_EQ(load.mach_factor[0], 2500);
    // Below a full load the factor is processors minus load: 4 - 0.25 = 3.75, scaled to 3750.
    EXPECT_EQ(load.mach_factor[1], 3750);
    // Beyond a full load it is processors / (load + 1): 4 / 7 = 0.571, scaled to 571.
    EXPECT_EQ(load.mach_factor[2], 571);

    processor_set_load_info set;
    ASSERT_EQ(MachHost::processorSetLoadInfo(host.root(), set), KERN_SUCCESS);
    EXPECT_EQ(set.task_count, 2);
    // Taken from the number after the slash in 3/250.
    EXPECT_EQ(set.thread_count, 250);
    EXPECT_EQ(set.load_average, 1500);

    // Unlike the records above, these averages are not scaled; the starting 9s make an entry left
    // unwritten show up.
    double averages[3] = {9, 9, 9};
    EXPECT_EQ(MachHost::loadAverage(host.root(), averages, 3), 3);
    EXPECT_DOUBLE_EQ(averages[0], 1.5);
    EXPECT_DOUBLE_EQ(averages[2], 6.0);
}

TEST(MachHostTest, LoadRecordsFailWithoutLoadavg) {
    HostFixture host;
    host_load_info load;
    processor_set_load_info set;
    double averages[3] = {};
    EXPECT_EQ(MachHost::loadInfo(host.root(), load), KERN_FAILURE);
    EXPECT_EQ(MachHost::processorSetLoadInfo(host.root(), set), KERN_FAILURE);
    EXPECT_EQ(MachHost::loadAverage(host.root(), averages, 3), -1);
}
