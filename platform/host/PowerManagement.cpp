/*
 * Derives processor speed and heat warnings from files under /sys. Each call reads the current
 * values, builds its result in a local variable and assigns the caller's output only on success.
 * Unreadable frequency files count as full speed, whereas having no processors online or no
 * readable zone temperature is reported as not found.
 */
#include "platform/host/PowerManagement.hpp"

#include "platform/host/HostFiles.hpp"
#include "platform/host/MachHost.hpp"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

IOReturn PowerManagement::copyCPUPowerStatus(const std::string& root, std::optional<PropertyList>& status) {
    std::vector<int> online = MachHost::onlineCPUs(root);
    if (online.empty()) return kIOReturnNotFound;
    std::int64_t speedLimit = 100;
    // The first processor online stands for all of them.
    std::string cpufreq =
        HostFiles::at(root, "/sys/devices/system/cpu/cpu" + std::to_string(online.front()) + "/cpufreq/");
    auto allowed = HostFiles::readInteger(cpufreq + "scaling_max_freq");
    auto highest = HostFiles::readInteger(cpufreq + "cpuinfo_max_freq");
    // A limit of 2000000 against a maximum of 4000000 gives 50. The division rounds down, and the
    // result is capped at 100.
    if (allowed && highest && *highest > 0 && *allowed >= 0)
        speedLimit = std::min<std::int64_t>(100, *allowed * 100 / *highest);
    PropertyList dictionary{PropertyList::Dictionary{}};
    dictionary.set("CPU_Speed_Limit", PropertyList(speedLimit));
    dictionary.set("CPU_Available_CPUs", PropertyList(static_cast<std::int64_t>(online.size())));
    dictionary.set("CPU_Scheduler_Limit", PropertyList(std::int64_t{100}));
    status = std::move(dictionary);
    return kIOReturnSuccess;
}

IOReturn PowerManagement::thermalWarningLevel(const std::string& root, std::uint32_t& level) {
    std::error_code ec;
    fs::directory_iterator zones(HostFiles::at(root, "/sys/class/thermal"), ec);
    if (ec) return kIOReturnNotFound;
    bool published = false;
    std::uint32_t worst = kIOPMThermalLevelNormal;
    for (const auto& entry : zones) {
        std::string name = entry.path().filename().string();
        if (name.rfind("thermal_zone", 0) != 0) continue;
        std::string zone = entry.path().string() + "/";
        auto temperature = HostFiles::readInteger(zone + "temp");
        if (!temperature) continue;
        // A readable temperature is enough to count as published; a zone without trip points then
        // reports Normal.
        published = true;
        for (int trip = 0; trip < 32; ++trip) {
            std::string prefix = zone + "trip_point_" + std::to_string(trip) + "_";
            auto type = HostFiles::readLine(prefix + "type");
            // Trip points are numbered from 0 without gaps here, so the first missing type ends
            // the zone.
            if (!type) break;
            auto limit = HostFiles::readInteger(prefix + "temp");
            // A limit of zero or below is ignored, and a temperature equal to its limit counts as
            // reached.
            if (!limit || *limit <= 0 || *temperature < *limit) continue;
            if (*type == "critical")
                worst = std::max(worst, kIOPMThermalLevelCrisis);
            else if (*type == "hot")
                worst = std::max(worst, kIOPMThermalLevelDanger);
        }
    }
    if (!published) return kIOReturnNotFound;
    level = worst;
    return kIOReturnSuccess;
}
