/*
 * Reads a volume's figures and splits its capacity into a used and a free segment. The first
 * getDistribution call starts two folder sizings; each result comes back through
 * updateDistribution, which appends a segment and has recalculateFileDistribution work out the
 * remainder again. A static list holds the records getMainVolume has made, with the root volume's
 * in front.
 */
#include "app/VolumeInfo.hpp"

#include "app/AppModuleService.hpp"
#include "app/FolderInfo.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "platform/host/HostRoot.hpp"
#include "platform/host/MountedVolumes.hpp"

#include <cstdio>

// Handed out by reference, so getMainVolume and resetVolumesForTesting change the same list.
std::vector<std::shared_ptr<VolumeInfo>>& VolumeInfo::volumes() {
    static std::vector<std::shared_ptr<VolumeInfo>> cache;
    return cache;
}

void VolumeInfo::resetVolumesForTesting() {
    volumes().clear();
}

VolumeInfo::VolumeInfo(const URL& volumeURL) : volumeURL_(volumeURL) {
    int error = 0;
    auto values = MountedVolumes::resourceValues(HostRoot::path(), volumeURL.path(), error);
    if (!values) {
        std::fprintf(stderr, "Error in mount volumes\n");
        // With fileDistribution unset, getDistribution gives nullopt and sizes that arrive later
        // are dropped.
        return;
    }
    name = values->name;
    capacity = values->totalCapacity;
    removable = values->isRemovable;
    available = values->availableCapacity;
    isLocal = values->isLocal;
    fileDistribution = initDistributionWithCapacity(capacity, available);
    image = ImageHandle::iconForFile(volumeURL.path());
}

FileDistribution VolumeInfo::initDistributionWithCapacity(std::int64_t capacity, std::int64_t available) {
    // With a capacity of 1000 and 250 available, free is 0.25: Calculating gets 750 bytes and
    // 0.75, Available 250 bytes and 0.25.
    const double free = static_cast<double>(available) / static_cast<double>(capacity);
    return FileDistribution{capacity,
                            available,
                            {FileType{FileTypeName::Calculating, capacity - available, 1.0 - free},
                             FileType{FileTypeName::Available, available, free}}};
}

std::vector<std::shared_ptr<VolumeInfo>> VolumeInfo::mountedVolumes() {
    std::vector<std::shared_ptr<VolumeInfo>> records;
    auto mounted = MountedVolumes::list(HostRoot::path());
    if (!mounted) return records;
    for (const MountedVolume& volume : *mounted)
        records.push_back(std::make_shared<VolumeInfo>(URL::fileURLWithPath(volume.mountPoint, true)));
    return records;
}

std::shared_ptr<VolumeInfo> VolumeInfo::getMainVolume() {
    auto& cache = volumes();
    // One call leaves at least the root record here, so this reads the mount table again only
    // after a reset.
    if (cache.empty()) cache = mountedVolumes();
    // The system's picture of disk space is the root volume's, listed or not.
    if (cache.empty() || cache.front()->volumeURL().path() != "/")
        cache.insert(cache.begin(), std::make_shared<VolumeInfo>(URL::fileURLWithPath("/", true)));
    return cache.front();
}

std::optional<std::vector<FileType>> VolumeInfo::getDistribution() {
    // The sizes arrive later: this call returns the segments as they stand, and a later one sees
    // them refined.
    if (!startCalculating) {
        calculatingDistributionForLocalVolume();
        startCalculating = true;
    }
    if (!fileDistribution) return std::nullopt;
    return fileDistribution->distribution;
}

void VolumeInfo::calculatingDistributionForLocalVolume() {
    // The sizing keeps the record alive until its result is recorded.
    std::shared_ptr<VolumeInfo> self = weak_from_this().lock();
    // Empty when no shared_ptr owns the record, as for one on the stack; nothing is sized then.
    if (!self) return;
    auto doneApps = [self](std::int64_t size) { self->updateDistribution(FileTypeName::Apps, size); };
    auto doneIOS = [self](std::int64_t size) { self->updateDistribution(FileTypeName::IOS, size); };
    FolderInfo::asyncGetFolderSize(URL::fileURLWithPath(HostPaths::resolve("/Applications"), true), doneApps);
    std::string backup =
        AppModuleService::updateModuleURL("file://~/Library/Application%20Support/MobileSync/Backup/");
    // Without a usable URL a size of 0 is posted, so the IOS segment is still added and the count
    // can reach calculateModule.
    if (auto url = URL::string(backup))
        FolderInfo::asyncGetFolderSize(*url, doneIOS);
    else
        DispatchQueue::main().async([doneIOS] { doneIOS(0); });
}

void VolumeInfo::updateDistribution(FileTypeName name, std::int64_t size) {
    if (!fileDistribution) return;
    const double p = static_cast<double>(size) / static_cast<double>(fileDistribution->capacity);
    for (FileType& segment : fileDistribution->distribution) {
        if (segment.name == name) {
            segment.bytes = size;
            segment.percent = p;
            return;
        }
    }
    // Starting from two segments, the first new name makes three and the second four.
    fileDistribution->distribution.push_back(FileType{name, size, p});
    recalculateFileDistribution();
}

void VolumeInfo::recalculateFileDistribution() {
    if (!fileDistribution) return;
    auto& segments = fileDistribution->distribution;
    const std::size_t n = segments.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (segments[i].name == FileTypeName::Calculating) {
            FileType rest = *fileDistribution->other();
            segments[i].bytes = rest.bytes;
            segments[i].percent = rest.percent;
            // At four segments both sizes are in, and the remainder takes the name other() gives
            // it. From then on no segment is called Calculating, so this branch is not entered
            // again.
            if (n == calculateModule) segments[i].name = rest.name;
        }
        segments[i].percent =
            static_cast<double>(segments[i].bytes) / static_cast<double>(fileDistribution->capacity);
    }
}
