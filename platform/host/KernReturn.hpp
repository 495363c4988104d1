#pragma once
// Return codes of the Mach, sysctl and IOKit shapes the host readers answer with. The values are
// the ones the system compares against, so a reader's failure line reads as it would on a Mac.

#include <cstdint>

using kern_return_t = int;
using IOReturn = kern_return_t;

constexpr kern_return_t KERN_SUCCESS = 0;
constexpr kern_return_t KERN_INVALID_ARGUMENT = 4;
constexpr kern_return_t KERN_FAILURE = 5;

constexpr IOReturn kIOReturnSuccess = 0;
constexpr IOReturn kIOReturnError = static_cast<IOReturn>(0xe00002bcu);
constexpr IOReturn kIOReturnBadArgument = static_cast<IOReturn>(0xe00002c2u);
constexpr IOReturn kIOReturnStillOpen = static_cast<IOReturn>(0xe00002cdu);
constexpr IOReturn kIOReturnNotFound = static_cast<IOReturn>(0xe00002f0u);
