/*
 * Reads raw kernel and power-management structures and turns them into the plain values System
 * hands out. The private readers each fetch one host structure, print a line and give zeros when
 * the call fails, so the public methods compute from the result without checking it. Text values
 * come through sysctlString instead. HostRoot::path() goes into every reading except the page size
 * and the clock. Only usageCPU() depends on earlier calls: it compares the new tick counters with
 * loadPrevious and then replaces them, so two System objects measure separate intervals.
 */
#include "app/System.hpp"

#include "platform/host/HostClock.hpp"
#include "platform/host/HostRoot.hpp"
#include "platform/host/HostString.hpp"
#include "platform/host/PowerManagement.hpp"
#include "platform/host/Sysctl.hpp"

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

// The code is a long long so that one %lld prints a kern_return_t, an IOReturn and an errno alike.
// The flush puts the line out at once, even when standard output is buffered.
void failure(const char* reading, long long code, const char* label = " - kern_result_t = ") {
    std::printf("ERROR - %s:%s%s%lld\n", __FILE__, reading, label, code);
    std::fflush(stdout);
}

// A text value by name, asked first for its size and then for its bytes.
std::string sysctlString(const char* name) {
    // One root serves both calls, so the size and the bytes are asked of the same host.
    const std::string root = HostRoot::path();
    std::size_t size = 0;
    Sysctl::byName(root, name, nullptr, &size);
    // The zero fill gives the buffer defined contents even if the second call writes nothing. If
    // the first call leaves the size at 0, the buffer is empty and so is the field handed on.
    std::vector<char> buffer(size, '\0');
    Sysctl::byName(root, name, buffer.data(), &size);
    return HostString::fromField(buffer.data(), buffer.size());
}

} // namespace

std::size_t System::PAGE_SIZE() {
    // A function-local static is initialised once, even with several threads calling, so later
    // calls cost no host request.
    static const std::size_t size = MachHost::pageSize();
    return size;
}

// Comparing doubles with == is exact here, because the divisors are powers of two up to 2^30.
// 1048576 gives Megabyte, while 1000 gives nothing.
std::optional<System::Unit> System::makeUnit(double rawValue) {
    for (Unit unit : {Unit::Byte, Unit::Kilobyte, Unit::Megabyte, Unit::Gigabyte})
        if (System::rawValue(unit) == rawValue) return unit;
    return std::nullopt;
}

// makeThermalLevel() matches against these texts, so changing one here also changes what it
// accepts.
std::string System::rawValue(ThermalLevel level) {
    switch (level) {
    case ThermalLevel::Normal:
        return "Normal";
    case ThermalLevel::Danger:
        return "Danger";
    case ThermalLevel::Crisis:
        return "Crisis";
    case ThermalLevel::NotPublished:
        return "Not Published";
    case ThermalLevel::Unknown:
        break;
    }
    return "Unknown";
}

// Inverts rawValue() by trying each level in turn. A new level has to be added to this list too,
// or its text would not be found.
std::optional<System::ThermalLevel> System::makeThermalLevel(const std::string& rawValue) {
    for (ThermalLevel level : {ThermalLevel::Normal, ThermalLevel::Danger, ThermalLevel::Crisis,
                               ThermalLevel::NotPublished, ThermalLevel::Unknown})
        if (System::rawValue(level) == rawValue) return level;
    return std::nullopt;
}

host_cpu_load_info System::hostCPULoadInfo() {
    host_cpu_load_info info{};
    if (kern_return_t result = MachHost::cpuLoadInfo(HostRoot::path(), info); result != KERN_SUCCESS) {
        // Clearing the structure again makes a failed reading all zeros, whatever the call left in
        // it. The other readers below do the same.
        info = {};
        failure("hostCPULoadInfo()", result);
    }
    return info;
}

host_basic_info System::hostBasicInfo() {
    host_basic_info info{};
    if (kern_return_t result = MachHost::basicInfo(HostRoot::path(), info); result != KERN_SUCCESS) {
        info = {};
        failure("hostBasicInfo()", result);
    }
    return info;
}

vm_statistics64 System::VMStatistics64() {
    vm_statistics64 info{};
    if (kern_return_t result = MachHost::vmStatistics64(HostRoot::path(), info); result != KERN_SUCCESS) {
        info = {};
        failure("VMStatistics64()", result);
    }
    return info;
}

host_load_info System::hostLoadInfo() {
    host_load_info info{};
    if (kern_return_t result = MachHost::loadInfo(HostRoot::path(), info); result != KERN_SUCCESS) {
        info = {};
        failure("hostLoadInfo()", result);
    }
    return info;
}

processor_set_load_info System::processorLoadInfo() {
    processor_set_load_info info{};
    if (kern_return_t result = MachHost::processorSetLoadInfo(HostRoot::path(), info);
        result != KERN_SUCCESS) {
        info = {};
        failure("processorLoadInfo()", result);
    }
    return info;
}

// Each share is a state's tick difference over the sum of the four differences. If user, system,
// idle and nice go from 100, 50, 800, 0 to 130, 60, 860, 0, the differences are 30, 10, 60 and 0,
// the total is 100 and the shares are 30, 10, 60 and 0 percent.
System::CPUUsage System::usageCPU() {
    const host_cpu_load_info load = hostCPULoadInfo();
    // A counter below its previous value means the counters started again (or a processor went
    // offline and took its ticks with it); the sample then counts from zero, as a new reader would.
    bool restarted = false;
    // One counter that went back resets the base of all four, since shares taken over different
    // intervals would not belong together.
    for (int state = 0; state < CPU_STATE_MAX; ++state)
        restarted = restarted || load.cpu_ticks[state] < loadPrevious.cpu_ticks[state];
    auto difference = [&](int state) {
        // The subtraction is unsigned: without the restart check, a counter below its previous
        // value would wrap to a huge difference.
        std::uint64_t previous = restarted ? 0 : loadPrevious.cpu_ticks[state];
        return static_cast<double>(load.cpu_ticks[state] - previous);
    };
    const double user = difference(CPU_STATE_USER);
    const double system = difference(CPU_STATE_SYSTEM);
    const double idle = difference(CPU_STATE_IDLE);
    const double nice = difference(CPU_STATE_NICE);
    const double total = system + user + nice + idle;

    CPUUsage usage;
    usage.system = system / total * 100;
    usage.user = user / total * 100;
    usage.idle = idle / total * 100;
    usage.nice = nice / total * 100;
    usage.total = total;
    // Stored only after the differences are taken, as they read the old counters through
    // loadPrevious.
    loadPrevious = load;
    return usage;
}

std::string System::model() {
    return sysctlString("hw.model");
}

std::int64_t System::physicalCores() {
    return hostBasicInfo().physical_cpu;
}

std::int64_t System::logicalCores() {
    return hostBasicInfo().logical_cpu;
}

// The installed bytes over the unit's divisor: 17179869184 bytes in gigabytes are 17179869184 /
// 1073741824 = 16.
double System::physicalMemory(Unit unit) {
    return static_cast<double>(hostBasicInfo().max_mem) / rawValue(unit);
}

System::MemoryUsage System::memoryUsage() {
    // One snapshot feeds all five figures, so they describe the same moment.
    const vm_statistics64 stats = VMStatistics64();
    const double page = static_cast<double>(PAGE_SIZE());
    const double gigabyte = rawValue(Unit::Gigabyte);
    // The count becomes a double before it is multiplied, so the byte product cannot overflow an
    // integer. With 4096-byte pages, 262144 pages make exactly 1 gigabyte.
    auto size = [&](std::uint64_t count) { return static_cast<double>(count) * page / gigabyte; };
    MemoryUsage usage;
    usage.free = size(stats.free_count);
    usage.active = size(stats.active_count);
    usage.inactive = size(stats.inactive_count);
    usage.wired = size(stats.wire_count);
    usage.compressed = size(stats.compressor_page_count);
    return usage;
}

System::CPUPowerStatus System::CPUPowerLimit() {
    CPUPowerStatus status;
    std::optional<PropertyList> dictionary;
    if (IOReturn result = PowerManagement::copyCPUPowerStatus(HostRoot::path(), dictionary);
        result != kIOReturnSuccess) {
        failure("CPUPowerLimit()", result);
        return status;
    }
    // The call can succeed without delivering a dictionary; all three fields then stay at -1.
    if (!dictionary) return status;
    // A key that is missing, or holds no number, keeps its -1.
    if (const PropertyList* speed = dictionary->get("CPU_Speed_Limit"))
        status.processorSpeed = speed->realValue().value_or(-1);
    // The count is taken as a whole number first. A real number is the fallback and loses its
    // fraction, so 7.9 becomes 7.
    if (const PropertyList* count = dictionary->get("CPU_Available_CPUs")) {
        if (auto whole = count->intValue())
            status.processorCount = *whole;
        else if (auto real = count->realValue())
            status.processorCount = static_cast<std::int64_t>(*real);
    }
    if (const PropertyList* scheduler = dictionary->get("CPU_Scheduler_Limit"))
        status.schedulerTime = scheduler->realValue().value_or(-1);
    return status;
}

std::string System::platform() {
    return sysctlString("hw.machine");
}

System::KernelNames System::uname() {
    host_utsname names;
    if (Sysctl::uname(HostRoot::path(), names) != 0) return {};
    // The parameter is a reference to the array, so sizeof gives the field's full 256 bytes; for a
    // pointer it would give the pointer's size. The length bounds the read of each field.
    auto text = [](const char(&field)[256]) { return HostString::fromField(field, sizeof field); };
    return {text(names.sysname), text(names.nodename), text(names.release), text(names.version),
            text(names.machine)};
}

// LONG asks the host for ready-made doubles, and entries it does not fill stay 0. SHORT takes the
// fixed-point integers of the load structure, which LOAD_SCALE turns into fractions: at a scale of
// 1000, 1500 means 1.5.
std::vector<double> System::loadAverage(LOAD_AVG type) {
    std::vector<double> averages(3, 0.0);
    if (type == LOAD_AVG::LONG) {
        MachHost::loadAverage(HostRoot::path(), averages.data(), 3);
        return averages;
    }
    const host_load_info load = hostLoadInfo();
    for (int i = 0; i < 3; ++i)
        averages[i] = static_cast<double>(load.avenrun[i]) / LOAD_SCALE;
    return averages;
}

std::vector<double> System::machFactor() {
    const host_load_info load = hostLoadInfo();
    std::vector<double> factors(3, 0.0);
    // These are fixed-point integers with the same scale as the load averages.
    for (int i = 0; i < 3; ++i)
        factors[i] = static_cast<double>(load.mach_factor[i]) / LOAD_SCALE;
    return factors;
}

System::ProcessCounts System::processCounts() {
    const processor_set_load_info load = processorLoadInfo();
    return {load.task_count, load.thread_count};
}

System::Uptime System::uptime() {
    int mib[2] = {CTL_KERN, KERN_BOOTTIME};
    timeval boot{};
    std::size_t size = sizeof boot;
    if (Sysctl::byMib(HostRoot::path(), mib, 2, &boot, &size) != 0) {
        // errno is read here as an argument, before the printing inside failure() can change it.
        failure("uptime()", errno, " - errno = ");
        return {};
    }
    // Seconds since the start, split by taking out the largest unit first and keeping the
    // remainder. 93784 seconds give 1 day with 7384 left, 2 hours with 184 left, then 3 minutes
    // and 4 seconds.
    std::int64_t up = HostClock::now() - static_cast<std::int64_t>(boot.tv_sec);
    Uptime result;
    result.days = up / 86400;
    up %= 86400;
    result.hrs = up / 3600;
    up %= 3600;
    result.mins = up / 60;
    result.secs = up % 60;
    return result;
}

System::ThermalLevel System::thermalLevel() {
    std::uint32_t level = 0;
    IOReturn result = PowerManagement::thermalWarningLevel(HostRoot::path(), level);
    // Tested ahead of the general failure check, so a host that publishes no level gets its own
    // result and no error line.
    if (result == kIOReturnNotFound) return ThermalLevel::NotPublished;
    if (result != kIOReturnSuccess) failure("thermalLevel()", result);
    switch (level) {
    case kIOPMThermalLevelNormal:
        return ThermalLevel::Normal;
    case kIOPMThermalLevelDanger:
        return ThermalLevel::Danger;
    case kIOPMThermalLevelCrisis:
        return ThermalLevel::Crisis;
    default:
        return ThermalLevel::Unknown;
    }
}
