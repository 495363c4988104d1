/*
 * Lists the device backups found directly in a folder, with their combined size. The folder is
 * read once with its children, and each child that qualifies becomes a row whose bytes join the
 * total. Percent moves by child rather than by row, so skipped children advance it too.
 */
#include "app/Clutter/ApplicationJunkFolderInfo.hpp"

#include "app/MainQueueReporter.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/PropertyList.hpp"

ApplicationJunkFolderInfo::Rows ApplicationJunkFolderInfo::getiTunesInfoList(const FolderUrl& url,
                                                                             const Progress& progress,
                                                                             const ShowPercent& showPercent) {
    Rows result;
    const MainQueueReporter report(progress, showPercent);
    const auto folder = FolderInfo::folderInfo(url, true, progress);
    // A missing folder is a finished part of the scan all the same.
    if (!folder || folder->children.empty()) {
        report.percent(1.0f);
        return result;
    }
    // Four children give 0.25 each, however many turn out to be backups.
    const float step = 1.0f / static_cast<float>(folder->children.size());
    FileManager& fm = FileManager::defaultManager();
    for (const auto& entry : folder->children) {
        // No separator is added, so this relies on a folder's URL ending in a slash.
        const auto info = URL::string(entry->url.absoluteString() + "Info.plist");
        if (!entry->hidden && info && fm.fileExists(info->path())) {
            const auto plist = PropertyList::read(info->path());
            // An unreadable or non-dictionary plist becomes an empty one, so the backup is still
            // listed and counted.
            const PropertyList values = plist && plist->dictionaryValue() ? *plist : PropertyList();
            const auto date =
                values.get("Last Backup Date") ? values.get("Last Backup Date")->dateValue() : std::nullopt;
            // The index is the number of rows so far, which leaves no gaps for skipped children.
            auto row = std::make_shared<FolderInfo>(
                static_cast<std::int64_t>(result.first.size()),
                values.string("Display Name") + "--" + values.string("Product Name"),
                ImageHandle::named("iTunes"), entry->size, ColorState::white(), false,
                date ? Date(date->seconds) : Date::distantPast(), entry->url);
            row->takeIdentity(*entry);
            result.second += row->size;
            result.first.push_back(std::move(row));
        }
        report.percent(step);
    }
    return result;
}
