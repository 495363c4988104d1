/*
 * Gathers the rows for junk listings, either from a set of folder targets or from a photo library.
 * The folder listing flattens the children of all targets into one numbered list. For photos,
 * getPhotoslibraryPath looks a library up by name and getPhotoInfoList walks a given path, making
 * one row for each entry its filter lets through. Both listings run on the caller's thread and
 * report through a MainQueueReporter.
 */
#include "app/JunkFile/JunkFileModuleInfo.hpp"

#include "app/MainQueueReporter.hpp"
#include "platform/foundation/FileManager.hpp"

JunkFileModuleInfo::Rows JunkFileModuleInfo::getJunkFileFolderInfoList(const std::vector<FolderUrl>& urls,
                                                                       const Progress& progress,
                                                                       const ShowPercent& showPercent,
                                                                       const FolderFilter& filter) {
    Rows result;
    auto& [rows, total] = result;
    if (urls.empty()) return result;
    // An empty list has returned above, so the division is sound; five targets give 0.2 each.
    const float share = 1.0f / static_cast<float>(urls.size());
    const MainQueueReporter report(progress, showPercent);
    for (const FolderUrl& target : urls) {
        std::shared_ptr<FolderInfo> node = filter
                                               ? FolderInfo::filterFolderInfo(target, true, progress, filter)
                                               : FolderInfo::folderInfo(target, true, progress);
        if (node) {
            const std::string text = node->url.absoluteString();
            for (const auto& child : node->children) {
                // Renumbers the child from its place in its own folder to its place in the joint
                // list: after a first target with three children, the second starts at 3.
                child->findex = static_cast<std::int64_t>(rows.size());
                rows.push_back(child);
                // Carries the URL and whole size of the target, not of the child, so a listener
                // must not add these figures up.
                report.progress(text, node->size);
            }
        }
        report.percent(share);
        // Counts the target's own size, so a folder without children still adds to the total.
        if (node) total += node->size;
    }
    return result;
}

std::string JunkFileModuleInfo::picturesFolder() {
    return getUserHomeDirectory() + "/Pictures";
}

std::optional<URL> JunkFileModuleInfo::getPhotoslibraryPath(const std::string& photoPath) {
    const URL pictures = URL::fileURLWithPath(picturesFolder(), true);
    // Only the top level of the pictures folder is searched, and the handler returns true so that
    // an unreadable entry does not end the walk.
    auto walk = FileManager::defaultManager().enumerator(
        pictures, std::nullopt, DirectoryEnumerationOptions::skipsSubdirectoryDescendants,
        [](const URL&, const std::error_code&) { return true; });
    if (!walk) return std::nullopt;
    std::optional<URL> found;
    while (std::optional<URL> entry = walk->nextObject()) {
        // Any name containing photoPath matches, and the search runs on, so the last match in walk
        // order wins.
        if (entry->lastPathComponent().find(photoPath) != std::string::npos) found = *entry;
    }
    return found;
}

JunkFileModuleInfo::Rows JunkFileModuleInfo::getPhotoInfoList(const URL& path, const Progress& progress,
                                                              const ShowPercent&, const PhotoFilter& filter,
                                                              std::int64_t status) {
    Rows result;
    auto& [rows, total] = result;
    auto walk = FileManager::defaultManager().enumerator(
        path, FolderInfo::listingKeys(), DirectoryEnumerationOptions::none,
        [](const URL&, const std::error_code&) { return true; });
    if (!walk) return result;
    const MainQueueReporter report(progress);
    while (std::optional<URL> entry = walk->nextObject()) {
        std::optional<URLResourceValues> read = walk->resourceValues(FolderInfo::listingKeys());
        // The filter also gets entries whose values could not be read, so it must cope with an
        // empty optional. With no filter such entries become rows of size 0.
        if (filter && !filter(read)) continue;
        URLResourceValues values = read ? std::move(*read) : URLResourceValues{};
        const std::int64_t size = values.fileSize.value_or(0);
        // Noted here because the row's date is replaced below only when the file has none.
        const bool dated = values.contentModificationDate.has_value();
        auto row = fromResourceValues(static_cast<std::int64_t>(rows.size()), values,
                                      ImageHandle::named("Photo_Junk"), size, ColorState{}, *entry, status);
        // A library row is a file of the library, shown as found now when it carries no date.
        row->isFolder = false;
        row->isPackage = false;
        row->hidden = false;
        if (!dated) row->date = Date::now();
        total += size;
        rows.push_back(row);
        report.progress(entry->absoluteString(), size);
    }
    return result;
}
