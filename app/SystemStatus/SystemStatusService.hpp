#pragma once
// The back end of the System Status dashboard: the scan state that every cleaning module's
// screens and the dashboard share, and the machine figures its pies, legends and machine lines
// show.

#include "app/CPUSampler.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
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

    using Progress = std::function<void(const std::string& text, std::int64_t size)>;
    // A module's percent step, and its end, with the module's module-table position.
    using ShowPercent = std::function<void(float percent, std::int64_t moduleIndex)>;
    using Done = std::function<void(std::int64_t moduleIndex)>;
    // A cleaning module's scan entry, as its service offers it.
    using ModuleScan = std::function<void(Progress, std::function<void(float)>, std::function<void()>)>;

    // The module-table position of a key of scanDict; none for anything else.
    static std::optional<std::int64_t> positionOf(const std::string& key);
    // The module-table position of the scan-all's row `row` (rows in scan order); none out of range.
    static std::optional<std::int64_t> positionOfRow(std::int64_t row);
    // Scans every module of scanDict, one after another on one work item of the global queue,
    // without waiting for any module's end: each module's steps and its end come tagged with its
    // position, on the queue its service posts them to (the main queue). A module named in
    // `skipped`, or without a scan entry, starts nothing and ends at once. The scan entries are
    // taken on the calling thread (the main thread) before the work is queued.
    static void scan(Progress progress, ShowPercent showPercent, Done done,
                     std::set<std::int64_t> skipped = {});
    // The scan entry the scan of all modules starts for a position: the module's service, or a
    // stand-in a test set. An empty scan restores the service's. Main thread.
    static ModuleScan moduleScan(std::int64_t moduleIndex);
    static void setModuleScan(std::int64_t moduleIndex, ModuleScan scan);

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
