// The parts of FolderInfo that serve other modules directly: in-process deletion, the sizes
// computed in the background, and the listing of several targets at once.

#include "app/FolderInfo.hpp"

#include "app/MainQueueReporter.hpp"
#include "app/XPCUtil.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/FileManager.hpp"

// Reports success only when this call removed the item. A URL that is not a file URL, or a path
// the file manager calls undeletable, gives false before anything is touched.
bool FolderInfo::deleteFile(const URL& url) {
    FileManager& fm = FileManager::defaultManager();
    if (!url.isFileURL() || !fm.isDeletableFile(url.path())) return false;
    // The result of removeItem tests true on failure, so it is negated.
    return !fm.removeItem(url);
}

// Removes nothing itself, unlike deleteFile: the URL strings go to operationFiles with a kind code
// that selects the operation. The shred and move variants below differ in that code, and the move
// passes no stamps.
void FolderInfo::wardenDeleteFiles(const std::vector<std::string>& urls,
                                   std::shared_ptr<DeleteFilesProgressProtocol> delegate,
                                   const std::vector<std::string>& stamps) {
    XPCUtil::main()->operationFiles(urls, std::move(delegate),
                                    static_cast<std::int64_t>(XPCUtil::operaKind::delete_), stamps);
}

void FolderInfo::wardenShredFiles(const std::vector<std::string>& urls,
                                  std::shared_ptr<DeleteFilesProgressProtocol> delegate,
                                  const std::vector<std::string>& stamps) {
    XPCUtil::main()->operationFiles(urls, std::move(delegate),
                                    static_cast<std::int64_t>(XPCUtil::operaKind::shredder), stamps);
}

void FolderInfo::wardenMoveFiles(const std::vector<std::string>& urls,
                                 std::shared_ptr<DeleteFilesProgressProtocol> delegate) {
    XPCUtil::main()->operationFiles(urls, std::move(delegate),
                                    static_cast<std::int64_t>(XPCUtil::operaKind::move));
}

void FolderInfo::asyncGetFolderSize(const URL& url, std::function<void(std::int64_t)> doneCalculating) {
    // The URL is copied and the callback moved into the task, since the caller's arguments may be
    // gone when it runs. The lambda is mutable so that the callback can be moved on to the main
    // queue.
    DispatchQueue::global().async([url, done = std::move(doneCalculating)]() mutable {
        std::int64_t total = getFolderSize(url);
        DispatchQueue::main().async([done = std::move(done), total] {
            if (done) done(total);
        });
    });
}

void FolderInfo::asyncGetFolderUsageWithFilter(const URL& url, URLFilter filter,
                                               std::function<void(FolderUsage)> doneCalculating) {
    // The filter runs on the background queue, so it must not touch state that belongs to the main
    // thread; doneCalculating is called on the main queue.
    DispatchQueue::global().async(
        [url, filter = std::move(filter), done = std::move(doneCalculating)]() mutable {
            FolderUsage usage = getFolderUsageWithFilter(url, filter);
            DispatchQueue::main().async([done = std::move(done), usage = std::move(usage)]() mutable {
                if (done) done(std::move(usage));
            });
        });
}

std::pair<FolderInfo::NodeList, std::int64_t> FolderInfo::folderInfoList(const std::vector<FolderUrl>& urls,
                                                                         const Progress& progress,
                                                                         const ShowPercent& showPercent) {
    NodeList list;
    std::int64_t total = 0;
    // Targets share the percentage equally whatever their size: four targets give 0.25 each. The
    // check keeps an empty list from dividing by zero.
    const float step = urls.empty() ? 0.0f : 1.0f / static_cast<float>(urls.size());
    const MainQueueReporter report({}, showPercent);
    auto numbered = [&list](std::shared_ptr<FolderInfo> node) {
        // Taken before the push, so findex equals the node's position in the combined list of all
        // targets.
        node->findex = static_cast<std::int64_t>(list.size());
        list.push_back(std::move(node));
    };
    for (const FolderUrl& target : urls) {
        std::shared_ptr<FolderInfo> node;
        if (target.type == "Folder" || target.type == "Children")
            node = folderInfo(target, true, progress);
        else if (target.type == "File")
            node = folderInfo(target, false, progress);
        // An unknown type or a target without a node adds no row and no size, but still advances
        // the percentage.
        if (node) {
            total += node->size;
            if (target.type == "Children") {
                // The children stand in for the folder itself. Its whole size is already in the
                // total, so theirs are not added again.
                for (auto& child : node->children)
                    numbered(child);
            } else {
                numbered(node);
            }
        }
        report.percent(step);
    }
    return {std::move(list), total};
}
