/*
 * Turns places on disk into flat row lists with a byte total, which JunkFileService stores in its
 * categories. For ordinary junk, the children of each scanned folder become rows. For photos, the
 * service first looks up the library in the Pictures folder, then has each media folder below it
 * walked entry by entry. Both list builders number a row by its position when it is appended and
 * pass their reports through a ReportBatch.
 */
#include "app/JunkFileModuleInfo.hpp"

#include "app/JunkFileService.hpp"
#include "app/ReportBatch.hpp"
#include "platform/foundation/FileManager.hpp"

JunkFileModuleInfo::Rows JunkFileModuleInfo::getJunkFileFolderInfoList(const std::vector<FolderUrl>& urls,
                                                                       const Progress& progress,
                                                                       const ShowPercent& showPercent,
                                                                       const FolderFilter& filter) {
    Rows result;
    auto& [rows, total] = result;
    if (urls.empty()) return result;
    // Folders advance the bar equally, whatever their size: with four folders, each adds 0.25.
    const float share = 1.0f / static_cast<float>(urls.size());
    ReportBatch reports(progress, showPercent);
    for (const FolderUrl& target : urls) {
        std::shared_ptr<FolderInfo> node = filter
                                               ? FolderInfo::filterFolderInfo(target, true, progress, filter)
                                               : FolderInfo::folderInfo(target, true, progress);
        if (node) {
            const std::string text = node->url.absoluteString();
            for (const auto& child : node->children) {
                // The index is taken before the append, so it is the row's place in the joined
                // list: three children of the first folder get 0 to 2, and the second folder
                // starts at 3.
                child->findex = static_cast<std::int64_t>(rows.size());
                rows.push_back(child);
                reports.progress(text, node->size);
            }
        }
        reports.percent(share);
        if (node) total += node->size;
    }
    return result;
}

std::optional<URL> JunkFileModuleInfo::getPhotoslibraryPath(const std::string& photoPath) {
    const URL pictures = URL::fileURLWithPath(JunkFileService::photoPath(), true);
    // Returning true from the handler keeps the walk going past an entry that fails.
    auto walk = FileManager::defaultManager().enumerator(
        pictures, std::nullopt, DirectoryEnumerationOptions::skipsSubdirectoryDescendants,
        [](const URL&, const std::error_code&) { return true; });
    if (!walk) return std::nullopt;
    std::optional<URL> found;
    while (std::optional<URL> entry = walk->nextObject()) {
        if (entry->lastPathComponent().find(photoPath) != std::string::npos) found = *entry;
    }
    return found;
}

JunkFileModuleInfo::Rows JunkFileModuleInfo::getPhotoInfoList(const URL& path, const Progress& progress,
                                                              const ShowPercent&, const PhotoFilter& filter,
                                                              std::int64_t status) {
    Rows result;
    auto& [rows, total] = result;
    ReportBatch reports(progress);
    auto walk =
        FileManager::defaultManager().enumerator(path, std::nullopt, DirectoryEnumerationOptions::none,
                                                 [](const URL&, const std::error_code&) { return true; });
    if (!walk) return result;
    while (std::optional<URL> entry = walk->nextObject()) {
        std::optional<URLResourceValues> read = walk->resourceValues(FolderInfo::keysToRead());
        // The filter gets the raw optional, so it can tell an unreadable entry from one with empty
        // values; the defaults below serve only entries it let through.
        if (filter && !filter(read)) continue;
        const URLResourceValues values = read.value_or(URLResourceValues{});
        const std::int64_t size = values.fileSize.value_or(0);
        // Numbers start at 0 for each folder, so scanPhoto renumbers the rows after joining its
        // lists.
        auto row = std::make_shared<FolderInfo>(
            static_cast<std::int64_t>(rows.size()), values.localizedName.value_or(""),
            ImageHandle::named("Photo_Junk"), size, ColorState{}, false,
            values.contentModificationDate.value_or(Date::now()), *entry, false,
            std::vector<std::shared_ptr<FolderInfo>>{}, false, status, std::string());
        total += size;
        rows.push_back(row);
        reports.progress(entry->absoluteString(), size);
    }
    return result;
}
