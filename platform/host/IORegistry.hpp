#pragma once
// The I/O registry as the system reads it: services found by name, their properties read one at
// a time as property-list values, and handles released when done. The one service this host
// publishes is "AppleSmartBattery", the machine's first system battery under
// sys/class/power_supply, with these properties (absent when the kernel does not report them):
//   "ExternalConnected", "IsCharging", "FullyCharged"         Booleans
//   "CurrentCapacity", "MaxCapacity", "DesignCapacity"        integers, mAh
//   "CycleCount", "TimeRemaining" (minutes), "Amperage" (mA, negative while discharging),
//   "Temperature" (hundredths of a degree Celsius)            integers
// A machine without a battery has no such service.

#include "platform/foundation/PropertyList.hpp"
#include "platform/host/KernReturn.hpp"

#include <cstdint>
#include <optional>
#include <string>

using io_object_t = std::uint32_t;
using io_service_t = io_object_t;
using io_registry_entry_t = io_object_t;

class IORegistry {
public:
    // IOServiceNameMatching: the matching dictionary for services of that name.
    static PropertyList serviceNameMatching(const std::string& name);
    // IOServiceGetMatchingService: a new handle on the first matching service, or 0.
    static io_service_t getMatchingService(const std::string& root, const PropertyList& matching);
    // IORegistryEntryCreateCFProperty: the property's current value; nothing for an unknown
    // handle or a property the service does not have.
    static std::optional<PropertyList> createProperty(io_registry_entry_t entry, const std::string& key);
    // IOObjectRelease: KERN_SUCCESS, or KERN_INVALID_ARGUMENT for a handle that is not held.
    static kern_return_t release(io_object_t object);
};
