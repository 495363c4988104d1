#pragma once
// One mounted volume: its name, capacity, free space, two flags, its icon and its disk-usage
// distribution. The main volume's record is made once and shared for the life of the process; the
// first request for its distribution starts sizing "/Applications" and the device-backup folder in
// the background, and each size refines the distribution when it arrives. Main thread only.

#include "app/FileDistribution.hpp"
#include "platform/foundation/ImageHandle.hpp"
#include "platform/foundation/URL.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VolumeInfo : public std::enable_shared_from_this<VolumeInfo> {
public:
    // Reads the volume; one that cannot be read gives a record of initial values and no
    // distribution, and the line "Error in mount volumes" on the platform log.
    explicit VolumeInfo(const URL& volumeURL);
    virtual ~VolumeInfo() = default;

    std::optional<std::string> name;
    std::optional<std::string> volumeType;
    std::optional<ImageHandle> image;
    std::int64_t capacity = 0;
    std::int64_t available = 0;
    bool removable = false;
    std::optional<FileDistribution> fileDistribution;
    bool isLocal = true;
    bool startCalculating = false;
    // The number of segments at which the remainder stops being "Calculating".
    static constexpr int calculateModule = 4;

    static FileDistribution initDistributionWithCapacity(std::int64_t capacity, std::int64_t available);
    // A new record per mounted volume, the root volume first.
    static std::vector<std::shared_ptr<VolumeInfo>> mountedVolumes();
    // The root volume's record, read on the first call and the same record afterwards.
    static std::shared_ptr<VolumeInfo> getMainVolume();

    // A copy of the segments; the first call starts the sizing.
    virtual std::optional<std::vector<FileType>> getDistribution();
    virtual void updateDistribution(FileTypeName name, std::int64_t size);
    virtual void recalculateFileDistribution();
    // Runs the two sizings on the global queue; their results come back on the main queue.
    virtual void calculatingDistributionForLocalVolume();

    // Forgets the cached volumes (tests that build another mount table).
    static void resetVolumesForTesting();

    const URL& volumeURL() const { return volumeURL_; }

private:
    static std::vector<std::shared_ptr<VolumeInfo>>& volumes();
    URL volumeURL_;
};
