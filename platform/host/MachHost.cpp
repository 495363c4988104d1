/*
 * Fills Mach-style host records from text files under proc/ and sys/. Each call reads and parses
 * its sources first and writes the caller's record only once the required figures are there. Load
 * figures pass through readLoadAverages, then machFactorOf where a factor is wanted, then scaled
 * to become fixed-point integers. Two things outlive a call: the core count that physicalCores
 * keeps for each root, behind its own mutex, and the page size.
 */
#include "platform/host/MachHost.hpp"

#include "platform/host/HostFiles.hpp"

#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <unistd.h>
#include <utility>

namespace {

// The value in kB of one "Name:   123 kB" line of proc/meminfo.
std::optional<std::uint64_t> meminfoValue(const std::string& meminfo, std::string_view key) {
    std::size_t at = 0;
    while (at < meminfo.size()) {
        std::size_t end = meminfo.find('\n', at);
        if (end == std::string::npos) end = meminfo.size();
        std::string_view line(meminfo.data() + at, end - at);
        // The colon must follow the key directly, or "Active" would also match a line such as
        // "Active(anon):".
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ':') {
            // parseInteger skips the blanks before the number and stops ahead of "kB".
            auto value = HostFiles::parseInteger(line.substr(key.size() + 1));
            if (!value || *value < 0) return std::nullopt;
            return static_cast<std::uint64_t>(*value);
        }
        at = end + 1;
    }
    return std::nullopt;
}

// Turns a load or factor into fixed point, 1.25 becoming 1250. Negative and non-finite values
// become 0.
std::int32_t scaled(double value) {
    if (!std::isfinite(value) || value < 0) return 0;
    // Clamped before rounding, because a larger result would not fit the 32-bit field.
    if (value * LOAD_SCALE > 2147483647.0) return 2147483647;
    return static_cast<std::int32_t>(std::lround(value * LOAD_SCALE));
}

// The share of the processors a new thread would get: what is left idle while the load is below
// the processor count, and a falling share of them beyond.
double machFactorOf(double load, int cpus) {
    if (cpus <= 0) return 0;
    // With 4 processors, a load of 1.5 gives 4 - 1.5 = 2.5, and a load of 7 gives 4 / 8 = 0.5.
    if (load > cpus) return cpus / (load + 1);
    return cpus - load;
}

struct LoadAverages {
    double averages[3] = {};
    std::int64_t threads = 0;
};

std::optional<LoadAverages> readLoadAverages(const std::string& root) {
    auto line = HostFiles::readLine(HostFiles::at(root, "/proc/loadavg"));
    if (!line) return std::nullopt;
    std::istringstream in(*line);
    LoadAverages loads;
    std::string running;
    // All three averages are required, while the thread count after them is optional and stays 0
    // when absent.
    if (!(in >> loads.averages[0] >> loads.averages[1] >> loads.averages[2])) return std::nullopt;
    if (in >> running) {
        // The fourth field is running/total: "2/345" gives 345 threads.
        std::size_t slash = running.find('/');
        if (slash != std::string::npos)
            loads.threads = HostFiles::parseInteger(running.substr(slash + 1)).value_or(0);
    }
    return loads;
}

// The number of cores behind the processors online; nothing when their topology is not published.
// A processor's place in the topology does not change while it is online, so the count is kept
// for as long as the same processors are online, and reading memory figures opens no topology
// files.
std::optional<std::int32_t> physicalCores(const std::string& root, const std::vector<int>& online) {
    static std::mutex lock;
    static std::map<std::string, std::pair<std::vector<int>, std::optional<std::int32_t>>> known;
    {
        std::lock_guard guard(lock);
        // The list of processors is compared as well as the root, so one going on- or offline
        // forces a new count. A stored "unknown" is answered from here too.
        if (auto it = known.find(root); it != known.end() && it->second.first == online)
            return it->second.second;
    }
    // Threads of one core share its core id within their package.
    std::set<std::pair<std::int64_t, std::int64_t>> cores;
    std::optional<std::int32_t> count;
    bool topologyKnown = true;
    for (int cpu : online) {
        std::string topology =
            HostFiles::at(root, "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/");
        auto package = HostFiles::readInteger(topology + "physical_package_id");
        auto core = HostFiles::readInteger(topology + "core_id");
        if (!package || !core) {
            // One unreadable processor makes the whole count unknown, since a partial set would
            // give too few cores.
            topologyKnown = false;
            break;
        }
        // Core ids can repeat in different packages, hence the pair. Four processors with the
        // pairs (0,0), (0,0), (0,1) and (0,1) leave two entries, so two cores.
        cores.emplace(*package, *core);
    }
    if (topologyKnown) count = static_cast<std::int32_t>(cores.size());
    // The lock was free during the file reads, so two threads may both count; the later one simply
    // overwrites the entry.
    std::lock_guard guard(lock);
    known[root] = {online, count};
    return count;
}

} // namespace

std::vector<int> MachHost::onlineCPUs(const std::string& root) {
    auto line = HostFiles::readLine(HostFiles::at(root, "/sys/devices/system/cpu/online"));
    if (!line) return {};
    // An unreadable file and a malformed list both end as an empty vector, which callers take as
    // an unknown processor count.
    return HostFiles::parseCPUList(*line).value_or(std::vector<int>{});
}

kern_return_t MachHost::cpuLoadInfo(const std::string& root, host_cpu_load_info& info) {
    auto stat = HostFiles::read(HostFiles::at(root, "/proc/stat"));
    if (!stat) return KERN_FAILURE;
    std::istringstream lines(*stat);
    std::string line;
    while (std::getline(lines, line)) {
        // The blank after "cpu" picks the line for all processors and passes over "cpu0", "cpu1"
        // and so on.
        if (line.rfind("cpu ", 0) != 0) continue;
        std::istringstream fields(line.substr(4));
        // user nice system idle iowait irq softirq steal guest guest_nice; the guest times are
        // already part of user and nice, and stolen time belongs to no state of this machine.
        std::uint64_t v[7] = {};
        int n = 0;
        while (n < 7 && fields >> v[n])
            ++n;
        // The first four fields are required; later ones that are absent stay 0 in v.
        if (n < 4) return KERN_FAILURE;
        info.cpu_ticks[CPU_STATE_USER] = v[0];
        info.cpu_ticks[CPU_STATE_NICE] = v[1];
        // For "cpu 100 5 30 800 20 3 2" the system ticks are 30 + 3 + 2 = 35 and the idle ticks
        // 800 + 20 = 820.
        info.cpu_ticks[CPU_STATE_SYSTEM] = v[2] + v[5] + v[6];
        info.cpu_ticks[CPU_STATE_IDLE] = v[3] + v[4];
        return KERN_SUCCESS;
    }
    return KERN_FAILURE;
}

kern_return_t MachHost::basicInfo(const std::string& root, host_basic_info& info) {
    auto meminfo = HostFiles::read(HostFiles::at(root, "/proc/meminfo"));
    if (!meminfo) return KERN_FAILURE;
    auto total = meminfoValue(*meminfo, "MemTotal");
    std::vector<int> online = onlineCPUs(root);
    if (!total || online.empty()) return KERN_FAILURE;

    std::optional<std::int32_t> cores = physicalCores(root, online);
    info.logical_cpu = static_cast<std::int32_t>(online.size());
    // Without a published topology, each logical processor counts as a core.
    info.physical_cpu = cores ? *cores : info.logical_cpu;
    // meminfo counts in units of 1024 bytes, while the record holds bytes.
    info.max_mem = *total * 1024;
    return KERN_SUCCESS;
}

kern_return_t MachHost::vmStatistics64(const std::string& root, vm_statistics64& info) {
    auto meminfo = HostFiles::read(HostFiles::at(root, "/proc/meminfo"));
    if (!meminfo) return KERN_FAILURE;
    auto free = meminfoValue(*meminfo, "MemFree");
    auto active = meminfoValue(*meminfo, "Active");
    auto inactive = meminfoValue(*meminfo, "Inactive");
    if (!free || !active || !inactive) return KERN_FAILURE;
    std::uint64_t wired = 0;
    // These lines are optional and count as 0 when absent. They are summed in kB, so rounding down
    // to pages happens once and not for each key.
    for (auto key : {"Unevictable", "SUnreclaim", "KernelStack", "PageTables"})
        wired += meminfoValue(*meminfo, key).value_or(0);
    std::uint64_t compressed = meminfoValue(*meminfo, "Zswap").value_or(0);

    const std::uint64_t page = pageSize();
    // Multiplies before dividing to keep precision: 8192 kB with 4096-byte pages is 2048 pages.
    auto pages = [page](std::uint64_t kB) { return kB * 1024 / page; };
    info.free_count = pages(*free);
    info.active_count = pages(*active);
    info.inactive_count = pages(*inactive);
    info.wire_count = pages(wired);
    info.compressor_page_count = pages(compressed);
    return KERN_SUCCESS;
}

int MachHost::loadAverage(const std::string& root, double averages[], int count) {
    auto loads = readLoadAverages(root);
    if (!loads || count < 0) return -1;
    // At most three averages exist: a count of 5 fills 3 and returns 3, and a count of 0 writes
    // nothing.
    int filled = count < 3 ? count : 3;
    for (int i = 0; i < filled; ++i)
        averages[i] = loads->averages[i];
    return filled;
}

kern_return_t MachHost::loadInfo(const std::string& root, host_load_info& info) {
    auto loads = readLoadAverages(root);
    if (!loads) return KERN_FAILURE;
    // If the online list is unknown this is 0, and machFactorOf then answers 0; the load averages
    // are still reported.
    int cpus = static_cast<int>(onlineCPUs(root).size());
    for (int i = 0; i < 3; ++i) {
        info.avenrun[i] = scaled(loads->averages[i]);
        info.mach_factor[i] = scaled(machFactorOf(loads->averages[i], cpus));
    }
    return KERN_SUCCESS;
}

kern_return_t MachHost::processorSetLoadInfo(const std::string& root, processor_set_load_info& info) {
    auto loads = readLoadAverages(root);
    auto processes = HostFiles::numericEntries(HostFiles::at(root, "/proc"));
    if (!loads || !processes) return KERN_FAILURE;
    int cpus = static_cast<int>(onlineCPUs(root).size());
    // Each numeric folder in proc is one process, whereas the thread count comes from loadavg.
    info.task_count = static_cast<std::int32_t>(processes->size());
    info.thread_count = static_cast<std::int32_t>(loads->threads);
    // This record has room for one load only, so it takes the first average, over one minute, and
    // derives its factor from the same value.
    info.load_average = scaled(loads->averages[0]);
    info.mach_factor = scaled(machFactorOf(loads->averages[0], cpus));
    return KERN_SUCCESS;
}

std::size_t MachHost::pageSize() {
    // Initialised once, on the first call, and safe under concurrent first calls; 4096 is used if
    // sysconf gives no positive size.
    static const std::size_t size = [] {
        long value = ::sysconf(_SC_PAGESIZE);
        return value > 0 ? static_cast<std::size_t>(value) : std::size_t{4096};
    }();
    return size;
}
