#pragma once
// The finders of the Junk File scan: a category's folders joined into one row list, the Photos
// library in the Pictures folder, and the files of one of the library's media folders.

#include "app/FolderInfo.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class JunkFileModuleInfo : public FolderInfo {
public:
    using FolderInfo::FolderInfo;

    using Rows = std::pair<NodeList, std::int64_t>;
    using FolderFilter = EnumeratorFilter;
    // Asked with the values read for an entry, absent when they cannot be read.
    using PhotoFilter = std::function<bool(const std::optional<URLResourceValues>&)>;

    // The children of every folder of the list, numbered on across folders from 0; the total of
    // the folders' sizes. Posts one 1/n percent step per folder, found or not.
    static Rows getJunkFileFolderInfoList(const std::vector<FolderUrl>& urls, const Progress& progress,
                                          const ShowPercent& showPercent, const FolderFilter& filter = {});
    // The user's Pictures folder, where the Photos library lives; the scan's photoPath.
    static std::string picturesFolder();
    // The last entry of the Pictures folder whose name holds the fragment.
    static std::optional<URL> getPhotoslibraryPath(const std::string& photoPath);
    // Every entry below the folder, packages and hidden entries included, that the filter keeps.
    static Rows getPhotoInfoList(const URL& path, const Progress& progress, const ShowPercent& showPercent,
                                 const PhotoFilter& filter, std::int64_t status);
};
