#pragma once
// The host records of the Mach host interface, filled from the kernel's files under a host root:
// processor ticks from the first "cpu" line of proc/stat, memory by page class from proc/meminfo,
// processor counts from the CPU topology in sys/, load averages from proc/loadavg. Each read
// answers KERN_SUCCESS with the record filled, or KERN_FAILURE with the record left as it was.

#include "platform/host/KernReturn.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum { CPU_STATE_USER = 0, CPU_STATE_SYSTEM = 1, CPU_STATE_IDLE = 2, CPU_STATE_NICE = 3, CPU_STATE_MAX = 4 };

// Ticks of all processors since the counters started. The kernel's counters are 64 bits wide, so
// they are kept whole: they do not wrap in the life of a machine.
struct host_cpu_load_info {
    std::uint64_t cpu_ticks[CPU_STATE_MAX] = {};
};

struct host_basic_info {
    std::int32_t physical_cpu = 0; // physical cores now online
    std::int32_t logical_cpu = 0;  // logical processors now online
    std::uint64_t max_mem = 0;     // bytes of memory the kernel manages
};

// Page counts in pages of MachHost::pageSize() bytes.
struct vm_statistics64 {
    std::uint64_t free_count = 0;
    std::uint64_t active_count = 0;
    std::uint64_t inactive_count = 0;
    std::uint64_t wire_count = 0;
    std::uint64_t compressor_page_count = 0;
};

constexpr std::int32_t LOAD_SCALE = 1000;

// Load averages over 1, 5 and 15 minutes and the matching Mach factors, scaled by LOAD_SCALE.
struct host_load_info {
    std::int32_t avenrun[3] = {};
    std::int32_t mach_factor[3] = {};
};

struct processor_set_load_info {
    std::int32_t task_count = 0;
    std::int32_t thread_count = 0;
    std::int32_t load_average = 0;
    std::int32_t mach_factor = 0;
};

class MachHost {
public:
    // user, system (with interrupt time), idle (with time waiting for I/O) and nice ticks.
    static kern_return_t cpuLoadInfo(const std::string& root, host_cpu_load_info& info);
    static kern_return_t basicInfo(const std::string& root, host_basic_info& info);
    // Free and the two page lists as the kernel keeps them; wired is memory the kernel cannot
    // reclaim or swap (unevictable pages, its own unreclaimable slabs, stacks and page tables);
    // compressed is the zswap pool, 0 where zswap is absent.
    static kern_return_t vmStatistics64(const std::string& root, vm_statistics64& info);
    static kern_return_t loadInfo(const std::string& root, host_load_info& info);
    static kern_return_t processorSetLoadInfo(const std::string& root, processor_set_load_info& info);
    // getloadavg: fills up to count averages; the number filled, or -1.
    static int loadAverage(const std::string& root, double averages[], int count);
    // vm_kernel_page_size.
    static std::size_t pageSize();
    // The numbers of the processors now online; empty when the kernel does not say.
    static std::vector<int> onlineCPUs(const std::string& root);
};
