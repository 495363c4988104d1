#pragma once
// The machine's live figures, asked of the host anew on every call: shares of processor time,
// memory by page class, installed memory, processor counts, CPU power status, model identifier,
// and the rarer readings (hardware class, kernel names, load, task counts, time since start,
// thermal level). A failed host call shows only as one "ERROR - " line on standard output and
// zeros in the result.

#include "platform/host/MachHost.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class System {
public:
    // The divisor of physicalMemory(unit:).
    enum class Unit : std::int64_t { Byte = 1, Kilobyte = 1024, Megabyte = 1048576, Gigabyte = 1073741824 };
    enum class LOAD_AVG { SHORT, LONG };
    enum class ThermalLevel { Normal, Danger, Crisis, NotPublished, Unknown };

    struct CPUUsage {
        double system = 0, user = 0, idle = 0, nice = 0; // percent
        double total = 0;                                // ticks
    };
    // Gigabytes of 2^30 bytes.
    struct MemoryUsage {
        double free = 0, active = 0, inactive = 0, wired = 0, compressed = 0;
    };
    // -1 in a field: the host gave no value for it.
    struct CPUPowerStatus {
        double processorSpeed = -1;
        std::int64_t processorCount = -1;
        double schedulerTime = -1;
    };
    struct KernelNames {
        std::string sysname, nodename, release, version, machine;
    };
    struct ProcessCounts {
        std::int64_t processCount = 0, threadCount = 0;
    };
    struct Uptime {
        std::int64_t days = 0, hrs = 0, mins = 0, secs = 0;
    };

    // Bytes per page of the page counts, fixed for the life of the process.
    static std::size_t PAGE_SIZE();

    static double rawValue(Unit unit) { return static_cast<double>(static_cast<std::int64_t>(unit)); }
    // A unit only for exactly one of the four divisors.
    static std::optional<Unit> makeUnit(double rawValue);
    static std::string rawValue(ThermalLevel level);
    // A level only for an exact, case-sensitive match of a raw value.
    static std::optional<ThermalLevel> makeThermalLevel(const std::string& rawValue);

    System() = default;

    // The shares of the ticks counted since this reader's previous sample (since the counters
    // started, on a new reader); the counters just read become the previous ones.
    CPUUsage usageCPU();

    static std::string model();
    static std::int64_t physicalCores();
    static std::int64_t logicalCores();
    static double physicalMemory(Unit unit = Unit::Gigabyte);
    static MemoryUsage memoryUsage();
    static CPUPowerStatus CPUPowerLimit();

    static std::string platform();
    static KernelNames uname();
    static std::vector<double> loadAverage(LOAD_AVG type = LOAD_AVG::LONG);
    static std::vector<double> machFactor();
    static ProcessCounts processCounts();
    static Uptime uptime();
    static ThermalLevel thermalLevel();

private:
    static host_cpu_load_info hostCPULoadInfo();
    static host_basic_info hostBasicInfo();
    static vm_statistics64 VMStatistics64();
    static host_load_info hostLoadInfo();
    static processor_set_load_info processorLoadInfo();

    host_cpu_load_info loadPrevious{};
};
