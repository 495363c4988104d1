/*
 * Builds folder nodes from a walk whose keys, options and filter the caller supplies. folderInfo
 * makes the node of the target itself and, for a directory, takes its children and total from
 * childrenAndTotalSizeInDirectory. Entries without a file size are measured through folderSize,
 * which leaves the work to FolderInfo.
 */
#include "app/FolderUtil.hpp"

#include "app/LogUtil.hpp"
#include "platform/foundation/FileManager.hpp"

std::int64_t FolderUtil::folderSize(const URL& url) {
    return FolderInfo::getFolderSize(url);
}

std::pair<FolderInfo::NodeList, std::int64_t> FolderUtil::childrenAndTotalSizeInDirectory(
    const FolderUrl& folderURL, const std::optional<std::vector<URLResourceKey>>& enumPropertiesForKey,
    DirectoryEnumerationOptions options, const ErrorHandler& error, const Filter& filter) {
    std::pair<FolderInfo::NodeList, std::int64_t> result{{}, 0};
    auto& [list, total] = result;
    auto url = URL::string(folderURL.url);
    // A string that does not parse gives an empty list and a zero total, the same as an empty
    // folder.
    if (!url) return result;
    auto walk = FileManager::defaultManager().enumerator(*url, enumPropertiesForKey, options, error);
    if (!walk) return result;
    const URLResourceKeySet keys(FolderInfo::keysToRead());
    while (auto entry = walk->nextObject()) {
        auto v = walk->resourceValues(keys);
        // An unreadable entry is logged and passed over before the filter sees it, and the walk
        // goes on.
        if (!v) {
            LogUtil::consoleLine("Error reading file attributes in childrenOfDirectory");
            continue;
        }
        // The answer is held until the check below has run, so that a rejected entry under
        // /var/folders is not descended into either.
        bool kept = !filter || filter(*entry, *walk);
        if (walk->level() < 4 && entry->absoluteString().find("/var/folders") != std::string::npos)
            walk->skipDescendants();
        if (!kept) continue;
        // A file size of zero still counts as a size; only a missing one starts a full
        // measurement.
        std::int64_t size = v->fileSize ? *v->fileSize : folderSize(*entry);
        total += size;
        ImageHandle icon = v->effectiveIcon ? std::move(*v->effectiveIcon) : ImageHandle();
        list.push_back(FolderInfo::fromResourceValues(static_cast<std::int64_t>(list.size()), *v,
                                                      std::move(icon), size, ColorState{}, std::move(*entry),
                                                      folderURL.checked));
    }
    return result;
}

std::shared_ptr<FolderInfo>
FolderUtil::folderInfo(const FolderUrl& folderUrl, bool includeChildren,
                       const std::optional<std::vector<URLResourceKey>>& enumPropertiesForKey,
                       DirectoryEnumerationOptions options, const ErrorHandler& error, const Filter& filter) {
    auto url = URL::string(folderUrl.url);
    if (!url || !url->isFileURL() || !FileManager::defaultManager().fileExists(url->path())) return nullptr;
    auto v = url->resourceValues(FolderInfo::keysToRead());
    if (!v) {
        LogUtil::consoleLine("Error get attribute of file " + folderUrl.url + " in folderInfo");
        return nullptr;
    }
    std::int64_t size = v->fileSize.value_or(0);
    bool isDirectory = v->isDirectory.value_or(false);
    auto node = FolderInfo::fromResourceValues(0, *v, FolderInfo::targetIcon(*v), size, ColorState{}, *url,
                                               folderUrl.checked);
    if (includeChildren && isDirectory) {
        auto [children, total] =
            childrenAndTotalSizeInDirectory(folderUrl, enumPropertiesForKey, options, error, filter);
        node->children = std::move(children);
        // Replaces the size read from the folder's own values, which is 0 when they hold none.
        // Without includeChildren that first figure stays.
        node->size = total;
    }
    return node;
}
