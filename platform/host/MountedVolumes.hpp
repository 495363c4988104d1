#pragma once
// Mounted volumes as the file manager lists them with the option that skips hidden volumes, read
// from proc/self/mountinfo under a host root, and the volume values of one mounted folder, read
// with statvfs. Volumes a user would not call a disk are hidden: kernel and memory file systems,
// bind mounts of a sub-folder, images of packages, and the system's own mounts below /boot,
// /proc, /sys, /dev, /run (except removable media under /run/media), /snap and /var/lib.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct MountedVolume {
    std::string mountPoint; // host path of the mounted folder, below the host root
    std::string source;     // the device or remote share
    std::string fileSystem; // the file-system type
};

struct VolumeResourceValues {
    std::optional<std::string> name; // the file-system label, else the folder's or device's name
    std::int64_t totalCapacity = 0;  // bytes
    std::int64_t availableCapacity = 0;
    bool isRemovable = false;
    bool isLocal = true;
};

class MountedVolumes {
public:
    // The visible volumes, the root volume first and the rest in mount order; nothing when the
    // mount table cannot be read.
    static std::optional<std::vector<MountedVolume>> list(const std::string& root);
    // The values of the volume mounted at mountPoint. Nothing, with error set to the errno of the
    // failed call, when the folder cannot be measured.
    static std::optional<VolumeResourceValues> resourceValues(const std::string& root,
                                                              const std::string& mountPoint, int& error);
};
