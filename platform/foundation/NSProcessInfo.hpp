#pragma once
// What the running process knows about the system it runs on. The system version is the one a
// current Mac reports, so the code paths written for recent systems run here; tests set another
// version to reach the older paths.

#include <cstdint>
#include <optional>

struct OperatingSystemVersion {
    std::int64_t majorVersion = 0;
    std::int64_t minorVersion = 0;
    std::int64_t patchVersion = 0;
};

class NSProcessInfo {
public:
    NSProcessInfo() = delete;

    static OperatingSystemVersion operatingSystemVersion();
    static bool isOperatingSystemAtLeast(const OperatingSystemVersion& version);

    // Replaces the reported version until called again with nothing. Any thread may ask while no
    // test changes it.
    static void setOperatingSystemVersion(std::optional<OperatingSystemVersion> version);
};
