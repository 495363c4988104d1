/*
 * Presents a battery folder of sys/class/power_supply as a registry service with named properties.
 * getMatchingService finds the battery and stores its root and folder in a table under a new
 * handle; createProperty looks the handle up and computes the value from the files at that moment;
 * release removes the handle. The table and the handle counter are shared by all threads and
 * guarded by registryLock, which is not held while battery files are read.
 */
#include "platform/host/IORegistry.hpp"

#include "platform/host/HostFiles.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What a handle stands for. The root is kept beside the folder because externalPower has to look
// at all supplies, not only at this battery.
struct Entry {
    std::string root;
    std::string folder; // the battery's folder under sys/class/power_supply, with a trailing "/"
};

std::mutex registryLock;
// Callers must hold registryLock for as long as they use the returned table or an iterator into
// it.
std::map<io_object_t, Entry>& handles() {
    static std::map<io_object_t, Entry> table;
    return table;
}
io_object_t nextHandle = 0x1003;

std::optional<std::int64_t> integer(const Entry& e, const char* name) {
    return HostFiles::readInteger(e.folder + name);
}

std::optional<std::string> line(const Entry& e, const char* name) {
    return HostFiles::readLine(e.folder + name);
}

// Capacities in mAh. Batteries report charge (µAh) or energy (µWh); energy becomes charge at the
// design voltage, and a battery that reports neither gives its level in percent of 100.
struct Capacities {
    // Each is filled on its own, so a battery can have a present level without a full or design
    // capacity.
    std::optional<std::int64_t> now, full, design;
};

Capacities capacities(const Entry& e) {
    Capacities c;
    // The presence of charge_now decides the unit for all three values, so charge and energy
    // figures are not mixed. A reading of 4200000 µAh gives 4200 mAh.
    if (auto now = integer(e, "charge_now")) {
        c.now = *now / 1000;
        if (auto full = integer(e, "charge_full")) c.full = *full / 1000;
        if (auto design = integer(e, "charge_full_design")) c.design = *design / 1000;
        return c;
    }
    auto voltage = integer(e, "voltage_min_design");
    // The present voltage stands in when the design voltage is missing or not positive; without a
    // positive voltage the energy branch is skipped, which also avoids dividing by zero.
    if (!voltage || *voltage <= 0) voltage = integer(e, "voltage_now");
    if (auto now = integer(e, "energy_now"); now && voltage && *voltage > 0) {
        auto toCharge = [&](std::int64_t microwattHours) {
            // µWh times 1000 over µV gives mAh: 57000000 µWh at 11400000 µV is 5000 mAh. The
            // product is formed in double, and the result is cut to a whole number.
            return static_cast<std::int64_t>(static_cast<double>(microwattHours) * 1000.0 /
                                             static_cast<double>(*voltage));
        };
        c.now = toCharge(*now);
        if (auto full = integer(e, "energy_full")) c.full = toCharge(*full);
        if (auto design = integer(e, "energy_full_design")) c.design = toCharge(*design);
        return c;
    }
    if (auto percent = integer(e, "capacity")) {
        c.now = *percent;
        c.full = 100;
        c.design = 100;
    }
    return c;
}

// Looks for a supply other than a battery that is online. If none says so, the battery's status
// decides, since the three states listed below imply that power is connected.
bool externalPower(const Entry& e) {
    std::error_code ec;
    // With ec given, a folder that cannot be opened yields an empty iteration instead of an
    // exception, and the status check still runs.
    for (const auto& supply : fs::directory_iterator(HostFiles::at(e.root, "/sys/class/power_supply"), ec)) {
        std::string folder = supply.path().string() + "/";
        auto type = HostFiles::readLine(folder + "type");
        if (!type || *type == "Battery") continue;
        if (HostFiles::readInteger(folder + "online").value_or(0) == 1) return true;
    }
    auto status = line(e, "status");
    return status && (*status == "Charging" || *status == "Full" || *status == "Not charging");
}

// Prefers the kernel's own estimate, given in seconds, and otherwise divides charge or energy by
// the matching rate. A battery that is neither charging nor discharging gives 0.
std::optional<std::int64_t> minutesRemaining(const Entry& e) {
    auto status = line(e, "status").value_or("");
    bool discharging = status == "Discharging";
    bool charging = status == "Charging";
    if (discharging)
        if (auto seconds = integer(e, "time_to_empty_now")) return *seconds / 60;
    if (charging)
        if (auto seconds = integer(e, "time_to_full_now")) return *seconds / 60;
    // Without the kernel's estimate: what is left (or still missing) at the present rate, in the
    // battery's own unit (charge with current, or energy with power).
    bool byCharge = integer(e, "charge_now").has_value();
    auto now = integer(e, byCharge ? "charge_now" : "energy_now");
    auto full = integer(e, byCharge ? "charge_full" : "energy_full");
    auto rate = integer(e, byCharge ? "current_now" : "power_now");
    // A zero rate would divide by zero, so it gives 0 just as missing figures do.
    if (!now || !rate || *rate == 0) return 0;
    // The rate's sign is dropped because the status already tells the direction. With 3000000 µAh
    // left at 1500000 µA, this gives 120 minutes.
    if (discharging) return *now * 60 / std::abs(*rate);
    // The present charge can read above the full charge; max keeps the time from turning negative.
    if (charging && full) return std::max<std::int64_t>(0, *full - *now) * 60 / std::abs(*rate);
    return 0;
}

std::optional<PropertyList> property(const Entry& e, const std::string& key) {
    if (key == "ExternalConnected") return PropertyList(externalPower(e));
    if (key == "IsCharging") {
        auto status = line(e, "status");
        if (!status) return std::nullopt;
        return PropertyList(*status == "Charging");
    }
    if (key == "FullyCharged") {
        auto status = line(e, "status");
        if (!status) return std::nullopt;
        // Either file may report a full battery, so capacity_level is asked when status says
        // something else.
        return PropertyList(*status == "Full" || line(e, "capacity_level").value_or("") == "Full");
    }
    if (key == "CurrentCapacity" || key == "MaxCapacity" || key == "DesignCapacity") {
        Capacities c = capacities(e);
        auto value = key == "CurrentCapacity" ? c.now : key == "MaxCapacity" ? c.full : c.design;
        if (!value) return std::nullopt;
        return PropertyList(*value);
    }
    if (key == "CycleCount") {
        auto cycles = integer(e, "cycle_count");
        if (!cycles) return std::nullopt;
        return PropertyList(*cycles);
    }
    if (key == "TimeRemaining") {
        auto minutes = minutesRemaining(e);
        if (!minutes) return std::nullopt;
        return PropertyList(*minutes);
    }
    if (key == "Amperage") {
        auto current = integer(e, "current_now");
        if (!current) return std::nullopt;
        std::int64_t milliamperes = std::abs(*current) / 1000;
        // The sign comes from the status alone: 1500000 µA gives -1500 while discharging and 1500
        // otherwise, also when the status cannot be read.
        return PropertyList(line(e, "status") == "Discharging" ? -milliamperes : milliamperes);
    }
    if (key == "Temperature") {
        auto tenths = integer(e, "temp");
        if (!tenths) return std::nullopt;
        // The file counts tenths of a degree, so 305 becomes 3050 hundredths.
        return PropertyList(*tenths * 10);
    }
    return std::nullopt;
}

// The system's own battery: the first supply of type "Battery" (in name order) that is present
// and does not belong to a device such as a mouse.
std::optional<std::string> systemBattery(const std::string& root) {
    std::error_code ec;
    std::vector<std::string> folders;
    for (const auto& supply : fs::directory_iterator(HostFiles::at(root, "/sys/class/power_supply"), ec))
        folders.push_back(supply.path().string() + "/");
    // Directory iteration has no defined order; sorting makes the choice the same on each call
    // when there are several batteries.
    std::sort(folders.begin(), folders.end());
    for (const auto& folder : folders) {
        if (HostFiles::readLine(folder + "type").value_or("") != "Battery") continue;
        // A missing scope file counts as a system battery, and a missing present file below counts
        // as present.
        if (HostFiles::readLine(folder + "scope").value_or("") == "Device") continue;
        if (HostFiles::readInteger(folder + "present").value_or(1) == 0) continue;
        return folder;
    }
    return std::nullopt;
}

} // namespace

PropertyList IORegistry::serviceNameMatching(const std::string& name) {
    PropertyList matching{PropertyList::Dictionary{}};
    matching.set("IONameMatch", PropertyList(name));
    return matching;
}

io_service_t IORegistry::getMatchingService(const std::string& root, const PropertyList& matching) {
    if (matching.string("IONameMatch") != "AppleSmartBattery") return 0;
    // The folder scan comes before the lock, so a slow file system does not hold up users of other
    // handles.
    auto folder = systemBattery(root);
    if (!folder) return 0;
    std::lock_guard lock(registryLock);
    io_object_t handle = nextHandle++;
    // 0 means that no service was found, so the counter skips it when it wraps.
    if (nextHandle == 0) nextHandle = 0x1003;
    // Each successful call adds an entry, even for the same battery, and it stays until release is
    // called with its handle.
    handles()[handle] = Entry{root, *folder};
    return handle;
}

std::optional<PropertyList> IORegistry::createProperty(io_registry_entry_t entry, const std::string& key) {
    Entry e;
    {
        std::lock_guard lock(registryLock);
        auto found = handles().find(entry);
        if (found == handles().end()) return std::nullopt;
        // Copied so that the files can be read without the lock; a release meanwhile cannot pull
        // the entry away from property().
        e = found->second;
    }
    return property(e, key);
}

kern_return_t IORegistry::release(io_object_t object) {
    std::lock_guard lock(registryLock);
    // erase returns how many entries it removed, so a second release of the same handle reports
    // KERN_INVALID_ARGUMENT.
    return handles().erase(object) == 1 ? KERN_SUCCESS : KERN_INVALID_ARGUMENT;
}
