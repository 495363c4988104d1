/*
 * Feeds made-up /proc and /sys files to System and compares the figures and error lines that come
 * back. A test sets up a HostFixture as its host root, and the HostRoot::Scope beside it has to
 * live as long as the readings do. CPU shares depend on a System object that remembers its
 * previous counters, while the other readings are static and start afresh from the files. Failed
 * readings are checked twice: by the neutral value returned and by the exact line on standard
 * output, or by its absence.
 */
#include "app/System.hpp"

#include "platform/host/HostClock.hpp"
#include "platform/host/HostRoot.hpp"
#include "tests/platform/host/HostFixture.hpp"

#include <cmath>
#include <gtest/gtest.h>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// The arguments come as user, system, idle, nice, but the file wants nice second, so the text is
// put together in a different order from the call. The remaining counters stay at 0 and add
// nothing to the totals.
void ticks(const HostFixture& host, int user, int system, int idle, int nice) {
    // user nice system idle
    host.write("/proc/stat", "cpu  " + std::to_string(user) + " " + std::to_string(nice) + " " +
                                 std::to_string(system) + " " + std::to_string(idle) +
                                 " 0 0 0 0 0 0\nbtime 1000\n");
}

// The expected line holds the full source path of System.cpp, then the name of the reading and its
// code, so renaming a reading function or moving that file changes the text.
std::string failureLine(const std::string& reading, const std::string& code) {
    return std::string("ERROR - ") + TIDVEL_SOURCE_DIR + "/app/System.cpp:" + reading + code + "\n";
}

} // namespace

TEST(SystemTest, AFirstSampleGivesTheSharesSinceTheCountersStarted) {
    HostFixture host;
    HostRoot::Scope scope(host.root());
    // 300 + 100 + 1500 + 100 makes 2000 ticks, and with no earlier sample they all count: system
    // is 100 / 2000 = 5 percent and user 300 / 2000 = 15.
    ticks(host, 300, 100, 1500, 100);
    System reader;
    System::CPUUsage usage = reader.usageCPU();
    EXPECT_EQ(usage.system, 5.0);
    EXPECT_EQ(usage.user, 15.0);
    EXPECT_EQ(usage.idle, 75.0);
    EXPECT_EQ(usage.nice, 5.0);
    EXPECT_EQ(usage.total, 2000.0);

    // Only the differences count now: user 30, system 20, idle 100 and nice 0 make 150, so user is
    // 30 / 150 = 20 percent.
    ticks(host, 330, 120, 1600, 100);
    usage = reader.usageCPU();
    EXPECT_EQ(usage.system, 13.333333333333334);
    EXPECT_EQ(usage.user, 20.0);
    EXPECT_EQ(usage.idle, 66.66666666666666);
    EXPECT_EQ(usage.nice, 0.0);
    EXPECT_EQ(usage.total, 150.0);

    // The second counters are now the previous ones, and a copy carries them.
    System copy = reader;
    // User and idle each grow by 100. The copy reads first and moves on its own previous counters
    // only, so the reader still sees the same step and gives 100 / 200 = 50 percent.
    ticks(host, 430, 120, 1700, 100);
    EXPECT_EQ(copy.usageCPU().total, 200.0);
    EXPECT_EQ(reader.usageCPU().user, 50.0);
}

TEST(SystemTest, CountersThatWentBackwardsCountFromZeroAgain) {
    HostFixture host;
    HostRoot::Scope scope(host.root());
    ticks(host, 3000, 1000, 15000, 1000);
    System reader;
    // The result is dropped on purpose: this call just stores the high counters as the previous
    // sample.
    reader.usageCPU();
    ticks(host, 300, 100, 1500, 100);
    System::CPUUsage usage = reader.usageCPU();
    // A plain difference would be negative, 300 - 3000 for user. The new counters are taken whole
    // instead, which gives the 2000 of a first sample.
    EXPECT_EQ(usage.total, 2000.0);
    EXPECT_EQ(usage.user, 15.0);
}

TEST(SystemTest, AFailedCounterReadingWritesOneLineAndGivesNoShares) {
    HostFixture host;
    HostRoot::Scope scope(host.root());
    // No /proc/stat has been written here, so the reading fails at its first step.
    System reader;
    CaptureStdout();
    System::CPUUsage usage = reader.usageCPU();
    EXPECT_EQ(GetCapturedStdout(), failureLine("hostCPULoadInfo()", " - kern_result_t = 5"));
    EXPECT_EQ(usage.total, 0.0);
    // With a total of 0 the shares are not numbers. NaN is unequal even to itself, so EXPECT_EQ
    // could not check them.
    EXPECT_TRUE(std::isnan(usage.system) && std::isnan(usage.user) && std::isnan(usage.idle) &&
                std::isnan(usage.nice));
}

TEST(SystemTest, MemoryByPageClassInGigabytesWithAndWithoutZswap) {
    HostFixture host;
    HostRoot::Scope scope(host.root());
    // A gigabyte is 1048576 kB here, so Inactive 524288 kB gives 0.5 and Unevictable 262144 kB
    // gives the 0.25 wired.
    host.write("/proc/meminfo", "MemTotal: 16777216 kB\nMemFree: 1048576 kB\nActive: 2097152 kB\n"
                                "Inactive: 524288 kB\nUnevictable: 262144 kB\nSUnreclaim: 0 kB\n");
    System::MemoryUsage usage = System::memoryUsage();
    EXPECT_EQ(usage.free, 1.0);
    EXPECT_EQ(usage.active, 2.0);
    EXPECT_EQ(usage.inactive, 0.5);
    EXPECT_EQ(usage.wired, 0.25);
    EXPECT_EQ(usage.compressed, 0.0);

    host.write("/proc/meminfo", "MemTotal: 16777216 kB\nMemFree: 1048576 kB\nActive: 2097152 kB\n"
                                "Inactive: 524288 kB\nZswap: 786432 kB\nZswapped: 3000000 kB\n");
    // Compressed memory is what the pool takes up, 786432 / 1048576 = 0.75, and not the 3000000 kB
    // Zswapped, which would give about 2.86.
    EXPECT_EQ(System::memoryUsage().compressed, 0.75);
}

TEST(SystemTest, FailedRecordReadingsGiveZerosAndOneLineEach) {
    HostFixture host;
    HostRoot::Scope scope(host.root());
    CaptureStdout();
    // The three readings stay in this order because the captured text is compared as a whole.
    // Memory size and core count both go through hostBasicInfo(), hence its line twice.
    System::MemoryUsage usage = System::memoryUsage();
    double memory = System::physicalMemory();
    std::int64_t cores = System::physicalCores();
    EXPECT_EQ(GetCapturedStdout(), failureLine("VMStatistics64()", " - kern_result_t = 5") +
                                       failureLine("hostBasicInfo()", " - kern_result_t = 5") +
                                       failureLine("hostBasicInfo()", " - kern_result_t = 5"));
    EXPECT_EQ(usage.free + usage.active + usage.inactive + usage.wired + usage.compressed, 0.0);
    EXPECT_EQ(memory, 0.0);
    EXPECT_EQ(cores, 0);
}

TEST(SystemTest, InstalledMemoryInEachUnitAndTheProcessorCounts) {
    HostFixture host;
    HostRoot::Scope scope(host.root());
    host.write("/proc/meminfo", "MemTotal: 16777216 kB\nMemFree: 1 kB\nActive: 1 kB\nInactive: 1 kB\n");
    // Eight logical processors with two to a core give the four physical cores expected below.
    host.cpus(8, 2);
    EXPECT_EQ(System::physicalMemory(), 16.0);
    EXPECT_EQ(System::physicalMemory(System::Unit::Megabyte), 16384.0);
    // 16777216 kB times 1024 is 17179869184 bytes, and the default unit gives the same amount as
    // 16 gigabytes.
    EXPECT_EQ(System::physicalMemory(System::Unit::Byte), 17179869184.0);
    EXPECT_EQ(System::physicalCores(), 4);
    EXPECT_EQ(System::logicalCores(), 8);
}

TEST(SystemTest, UnitsAreMadeOnlyFromTheirExactDivisors) {
    EXPECT_EQ(System::makeUnit(1024), System::Unit::Kilobyte);
    EXPECT_EQ(System::makeUnit(1), System::Unit::Byte);
    EXPECT_EQ(System::makeUnit(1073741824), System::Unit::Gigabyte);
    EXPECT_FALSE(System::makeUnit(1000));
    // The divisor is compared before any rounding: cut to a whole number, 1024.5 would pass for a
    // kilobyte.
    EXPECT_FALSE(System::makeUnit(1024.5));
}

TEST(SystemTest, CPUPowerLimitReadsTheStatusOrGivesMinusOnes) {
    HostFixture host;
    HostRoot::Scope scope(host.root());
    host.cpus(6, 1);
    System::CPUPowerStatus status = System::CPUPowerLimit();
    EXPECT_EQ(status.processorSpeed, 100.0);
    EXPECT_EQ(status.processorCount, 6);
    EXPECT_EQ(status.schedulerTime, 100.0);

    HostFixture bare;
    // The second scope puts the bare root in front of the first, so the processors set up above
    // are out of sight. Scopes end in reverse order of their making.
    HostRoot::Scope none(bare.root());
    CaptureStdout();
    status = System::CPUPowerLimit();
    EXPECT_EQ(GetCapturedStdout(), failureLine("CPUPowerLimit()", " - kern_result_t = -536870160"));
    EXPECT_EQ(status.processorSpeed, -1.0);
    EXPECT_EQ(status.processorCount, -1);
    EXPECT_EQ(status.schedulerTime, -1.0);
}

TEST(SystemTest, ModelIdentifierWithoutItsZeroByte) {
    HostFixture host;
    HostRoot::Scope scope(host.root());
    host.write("/sys/class/dmi/id/product_name", "MacBookPro15,1\n");
    EXPECT_EQ(System::model(), "MacBookPro15,1");
    // A lone E9 byte is not valid UTF-8, so it comes back as the replacement character, EF BF BD,
    // and the rest of the name is kept.
    host.write("/sys/class/dmi/id/product_name", "Caf\xE9 PC\n");
    EXPECT_EQ(System::model(), "Caf\xEF\xBF\xBD PC");
    std::filesystem::remove(host / "/sys/class/dmi/id/product_name");
    CaptureStdout();
    EXPECT_EQ(System::model(), "");
    // A missing model name is not reported: the empty string is the whole answer.
    EXPECT_EQ(GetCapturedStdout(), "");
}

TEST(SystemTest, HardwareClassAndKernelNames) {
    HostFixture host;
    HostRoot::Scope scope(host.root());
    host.write("/proc/sys/kernel/arch", "x86_64\n");
    EXPECT_EQ(System::platform(), "x86_64");
    // Without the other kernel names, uname gives five empty strings.
    System::KernelNames names = System::uname();
    EXPECT_EQ(names.sysname + names.nodename + names.release + names.version + names.machine, "");
    // The arch file is still in place from above, so these four complete the set and machine is
    // filled along with the rest.
    host.write("/proc/sys/kernel/ostype", "Linux\n");
    host.write("/proc/sys/kernel/hostname", "studio\n");
    host.write("/proc/sys/kernel/osrelease", "6.1.0\n");
    host.write("/proc/sys/kernel/version", "#1 SMP\n");
    names = System::uname();
    EXPECT_EQ(names.sysname, "Linux");
    EXPECT_EQ(names.nodename, "studio");
    EXPECT_EQ(names.machine, "x86_64");
}

TEST(SystemTest, UptimeSplitsTheSecondsSinceBoot) {
    HostFixture host;
    HostRoot::Scope scope(host.root());
    host.write("/proc/stat", "cpu  1 1 1 1\nbtime 1700000000\n");
    {
        // The clock stands 93784 seconds after btime, one unit of each size plus a little, so a
        // wrong divisor or remainder shows in its own field. The block ends this clock before the
        // next one is set.
        HostClock::Fixed clock(1700000000 + 86400 + 2 * 3600 + 3 * 60 + 4);
        System::Uptime up = System::uptime();
        EXPECT_EQ(up.days, 1);
        EXPECT_EQ(up.hrs, 2);
        EXPECT_EQ(up.mins, 3);
        EXPECT_EQ(up.secs, 4);
    }
    HostClock::Fixed clock(1700000000);
    System::Uptime up = System::uptime();
    EXPECT_EQ(up.days + up.hrs + up.mins + up.secs, 0);
}

TEST(SystemTest, UptimeWithoutBootTimeWritesTheErrno) {
    HostFixture host;
    HostRoot::Scope scope(host.root());
    CaptureStdout();
    System::Uptime up = System::uptime();
    // Errno 2 is ENOENT: nothing has written /proc/stat in this test.
    EXPECT_EQ(GetCapturedStdout(), failureLine("uptime()", " - errno = 2"));
    EXPECT_EQ(up.days + up.hrs + up.mins + up.secs, 0);
}

TEST(SystemTest, LoadAveragesAndMachFactors) {
    HostFixture host;
    HostRoot::Scope scope(host.root());
    host.cpus(4, 1);
    host.write("/proc/loadavg", "1.50 0.25 0.00 2/300 77\n");
    EXPECT_EQ(System::loadAverage(System::LOAD_AVG::SHORT), (std::vector<double>{1.5, 0.25, 0.0}));
    EXPECT_EQ(System::loadAverage(), (std::vector<double>{1.5, 0.25, 0.0}));
    host.write("/proc/loadavg", "2.00 2.001 3.00 2/300 77\n");
    // With four processors each factor here is 4 minus the load, so 2.001 gives 1.999 and the
    // third decimal is not lost.
    EXPECT_EQ(System::machFactor(), (std::vector<double>{2.0, 1.999, 1.0}));

    host.folder("/proc/1");
    host.folder("/proc/2");
    host.folder("/proc/3");
    // The process count comes from the numbered folders, the thread count from the 300 after the
    // slash in loadavg.
    System::ProcessCounts counts = System::processCounts();
    EXPECT_EQ(counts.processCount, 3);
    EXPECT_EQ(counts.threadCount, 300);
}

TEST(SystemTest, FailedLoadReadingsGiveZeros) {
    HostFixture host;
    HostRoot::Scope scope(host.root());
    CaptureStdout();
    EXPECT_EQ(System::loadAverage(System::LOAD_AVG::SHORT), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(System::machFactor(), (std::vector<double>{0, 0, 0}));
    System::ProcessCounts counts = System::processCounts();
    EXPECT_EQ(GetCapturedStdout(), failureLine("hostLoadInfo()", " - kern_result_t = 5") +
                                       failureLine("hostLoadInfo()", " - kern_result_t = 5") +
                                       failureLine("processorLoadInfo()", " - kern_result_t = 5"));
    EXPECT_EQ(counts.processCount + counts.threadCount, 0);
    // getloadavg leaves what it cannot supply at 0.
    EXPECT_EQ(System::loadAverage(), (std::vector<double>{0, 0, 0}));
}

TEST(SystemTest, ThermalLevels) {
    HostFixture host;
    HostRoot::Scope scope(host.root());
    CaptureStdout();
    EXPECT_EQ(System::thermalLevel(), System::ThermalLevel::NotPublished);
    EXPECT_EQ(GetCapturedStdout(), "");
    // Temperatures are in thousandths of a degree: 95 degrees lies above the hot trip point of 90
    // and gives Danger, and 45 lies below it.
    host.write("/sys/class/thermal/thermal_zone0/temp", "95000\n");
    host.write("/sys/class/thermal/thermal_zone0/trip_point_0_type", "hot\n");
    host.write("/sys/class/thermal/thermal_zone0/trip_point_0_temp", "90000\n");
    EXPECT_EQ(System::thermalLevel(), System::ThermalLevel::Danger);
    host.write("/sys/class/thermal/thermal_zone0/temp", "45000\n");
    EXPECT_EQ(System::thermalLevel(), System::ThermalLevel::Normal);
}

TEST(SystemTest, ThermalLevelsAreMadeFromExactRawValues) {
    EXPECT_EQ(System::makeThermalLevel("Not Published"), System::ThermalLevel::NotPublished);
    EXPECT_EQ(System::makeThermalLevel("Crisis"), System::ThermalLevel::Crisis);
    // The raw value has a space that the enumerator's name lacks, and letter case counts too.
    EXPECT_FALSE(System::makeThermalLevel("NotPublished"));
    EXPECT_FALSE(System::makeThermalLevel("normal"));
    EXPECT_EQ(System::rawValue(System::ThermalLevel::Unknown), "Unknown");
}
