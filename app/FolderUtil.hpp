#pragma once
// The folder node, listing and total of FolderInfo with the walk left to the caller: which keys
// the walk reads ahead, its options, an error handler and a filter that sees the live walk. They
// report no progress and post nothing; everything runs on the caller's thread.

#include "app/FolderInfo.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class FolderUtil {
public:
    using ErrorHandler = DirectoryEnumerator::ErrorHandler;
    // True keeps the entry; it may call skipDescendants() on the walk.
    using Filter = std::function<bool(const URL& entry, DirectoryEnumerator& walk)>;

    // The target's node (as FolderInfo::folderInfo makes it) with, for a folder and
    // includeChildren, the listing below as children and its total as size. Null when nothing
    // exists at the target or its values cannot be read.
    static std::shared_ptr<FolderInfo>
    folderInfo(const FolderUrl& folderUrl, bool includeChildren,
               const std::optional<std::vector<URLResourceKey>>& enumPropertiesForKey,
               DirectoryEnumerationOptions options, const ErrorHandler& error = {},
               const Filter& filter = {});
    // The entries the walk yields and the filter keeps, each sized in full when it has no file size;
    // the walk never enters an entry whose URL holds "/var/folders" at depths 1 to 3.
    static std::pair<FolderInfo::NodeList, std::int64_t> childrenAndTotalSizeInDirectory(
        const FolderUrl& folderURL, const std::optional<std::vector<URLResourceKey>>& enumPropertiesForKey,
        DirectoryEnumerationOptions options, const ErrorHandler& error = {}, const Filter& filter = {});
    // What FolderInfo::getFolderSize computes.
    static std::int64_t folderSize(const URL& url);
};
