#pragma once
// The power-management readings of IOKit, answered from the kernel's files under a host root.

#include "platform/foundation/PropertyList.hpp"
#include "platform/host/KernReturn.hpp"

#include <cstdint>
#include <optional>
#include <string>

constexpr std::uint32_t kIOPMThermalLevelNormal = 0;
constexpr std::uint32_t kIOPMThermalLevelDanger = 5;
constexpr std::uint32_t kIOPMThermalLevelCrisis = 10;

class PowerManagement {
public:
    // IOPMCopyCPUPowerStatus: a dictionary of integers under "CPU_Speed_Limit" (the share of the
    // highest clock the processors may now run at, in percent), "CPU_Available_CPUs" (processors
    // online) and "CPU_Scheduler_Limit" (percent of time the scheduler may use, 100 here).
    // kIOReturnNotFound, and no dictionary, when the kernel lists no processors.
    static IOReturn copyCPUPowerStatus(const std::string& root, std::optional<PropertyList>& status);
    // IOPMGetThermalWarningLevel: Crisis when a thermal zone has reached its critical trip point,
    // Danger when one has reached its hot one, Normal otherwise; kIOReturnNotFound, with the level
    // untouched, when the machine publishes no thermal zone.
    static IOReturn thermalWarningLevel(const std::string& root, std::uint32_t& level);
};
