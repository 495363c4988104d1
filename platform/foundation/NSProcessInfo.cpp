/*
 * Answers version questions from a fixed version unless an override is set, which is held in a
 * single atomic word.
 */
#include "platform/foundation/NSProcessInfo.hpp"

#include <atomic>
#include <tuple>

namespace {
constexpr OperatingSystemVersion reported{10, 15, 0};

// Packed into one word so a reader never sees half of a change.
std::atomic<std::int64_t> overridden{-1};

// Major sits from bit 32 up, minor in bits 16 to 31, patch in bits 0 to 15. A major of zero or
// more keeps the word from being negative, apart from the -1 for "no override".
std::int64_t pack(const OperatingSystemVersion& v) {
    return (v.majorVersion << 32) | ((v.minorVersion & 0xffff) << 16) | (v.patchVersion & 0xffff);
}
} // namespace

OperatingSystemVersion NSProcessInfo::operatingSystemVersion() {
    std::int64_t v = overridden.load(std::memory_order_acquire);
    if (v < 0) return reported;
    return OperatingSystemVersion{v >> 32, (v >> 16) & 0xffff, v & 0xffff};
}

bool NSProcessInfo::isOperatingSystemAtLeast(const OperatingSystemVersion& version) {
    OperatingSystemVersion current = operatingSystemVersion();
    // Compared part by part as numbers, so 10.9.5 is below 10.15.0.
    return std::tie(current.majorVersion, current.minorVersion, current.patchVersion) >=
           std::tie(version.majorVersion, version.minorVersion, version.patchVersion);
}

void NSProcessInfo::setOperatingSystemVersion(std::optional<OperatingSystemVersion> version) {
    overridden.store(version ? pack(*version) : -1, std::memory_order_release);
}
