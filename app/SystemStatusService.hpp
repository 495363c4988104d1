#pragma once
// The back end of the System Status dashboard: the scan state that every cleaning module's
// screens and the dashboard share, and the machine figures its pies, legends and machine lines
// show.

#include "app/CPUSampler.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class SystemStatusService {
public:
    SystemStatusService() = delete;

    // Per cleaning module, keyed by module name: 0 not scanned since start, 1 a scan is running,
    // -1 the last scan has ended. Exactly these eight keys; read and written on the main queue only.
    static inline std::map<std::string, std::int64_t> scanDict{
        {"Junk File", 0}, {"Clutter", 0},   {"LargeAndOld File", 0}, {"Duplicate", 0},
        {"Similar", 0},   {"Uninstall", 0}, {"Extensions", 0},       {"Privacy", 0},
    };
    // The dashboard's own position in the module table.
    static constexpr std::int64_t moduleIndex = 0;
    // The scan of all modules: 0 none yet, 1 running, -1 the last one has finished. Main queue.
    static inline std::int64_t scanStatus = 0;

    // (name, size) in the order the figures are read; the pies and legends rank them themselves.
    using FigureList = std::vector<std::pair<std::string, double>>;

    // The machine figures, read on the caller's thread (the main thread).
    // "System", "User", "Idle", "Nice": percent of the processor's time since the previous reading.
    static FigureList getCPUInfo();
    // "Wired", "Active", "Inactive", "Compressed", "Free": tenths of a gibibyte.
    static FigureList getMemoryInfo();
    // The main volume's disk-use segments: percent of its capacity; empty without a distribution.
    static FigureList getDiskInfo();
    // (model name, marketing name) from the bundle's machine-model table; "Unknown" for a part
    // that cannot be read.
    static std::pair<std::string, std::string> getModelData();

    // The dashboard's one CPU sampler, made on first use; the dashboard makes it when it is made,
    // so its first figures count from then.
    static CPUSampler& cpuSampler();
};
