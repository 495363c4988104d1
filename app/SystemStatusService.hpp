#pragma once
// The scan state that every cleaning module's screens and the dashboard share.

#include <cstdint>
#include <map>
#include <string>

class SystemStatusService {
public:
    SystemStatusService() = delete;

    // Per cleaning module, keyed by module name: 0 not scanned since start, 1 a scan is running,
    // -1 the last scan has ended. Exactly these eight keys; read and written on the main queue only.
    static inline std::map<std::string, std::int64_t> scanDict{
        {"Junk File", 0}, {"Clutter", 0},   {"LargeAndOld File", 0}, {"Duplicate", 0},
        {"Similar", 0},   {"Uninstall", 0}, {"Extensions", 0},       {"Privacy", 0},
    };
};
