#include "app/JunkFile/JunkFileService.hpp"

#include "app/AppModuleService.hpp"
#include "app/MainQueueReporter.hpp"
#include "app/ModuleCleanService.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "platform/foundation/NSProcessInfo.hpp"

#include <optional>
#include <vector>

namespace {
constexpr OperatingSystemVersion sierra{10, 12, 0};

void clearRows(Category& category) {
    category.files.clear();
    category.size = 0;
}

} // namespace

std::string JunkFileService::photoPath() {
    return JunkFileModuleInfo::picturesFolder();
}

void JunkFileService::scan(Progress progress, ShowPercent showPercent, Done done) {
    // The module is being cleaned: its rows are about to change under the engine.
    if (!ModuleCleanService::beginScan(moduleIndex, progress, showPercent, done)) return;
    std::optional<std::vector<Category>> categories = ModuleCleanService::scanCopy(moduleIndex);

    {
        const MainQueueReporter start(progress, showPercent);
        start.percent(0.0f);
        start.progress("", 0);
    }

    // The categories are scanned at once, each on its own thread; their reports still reach the
    // screens category by category, as a scan of one after another would make them.
    if (categories) {
        MainQueueReporter::inOrder(categories->size(), [&](std::size_t i) {
            Category& category = (*categories)[i];
            Category working = category;
            if (working.type == "Photo")
                scanPhoto(working, progress, showPercent);
            else if (working.type == "System_Cache")
                scanSystemCache(working, progress, showPercent);
            else
                scanFolder(working, progress, showPercent);
            category = std::move(working);
        });
    }

    ModuleCleanService::endScan(moduleIndex, std::move(categories), std::move(done));
}

void JunkFileService::scanFolder(Category& category, const Progress& progress, const ShowPercent& showPercent,
                                 const FolderFilter& filter) {
    if (category.state == -1) category.state = 0;
    if (!category.url.url.empty()) {
        category.url.checked = category.state;
        // A filter holds for a single folder as it does for a list: without it a system-cache
        // category of one folder would offer the upper levels of "/var/folders" for deletion.
        const FolderUrl target = category.url.onHost();
        std::shared_ptr<FolderInfo> node = filter
                                               ? FolderInfo::filterFolderInfo(target, true, progress, filter)
                                               : FolderInfo::folderInfo(target, true, progress);
        if (node) {
            category.files = node->children;
            category.size = node->size;
        } else {
            clearRows(category);
        }
        MainQueueReporter({}, showPercent).percent(1.0f);
    } else if (!category.urls.empty()) {
        std::vector<FolderUrl> targets;
        for (FolderUrl& target : category.urls) {
            target.checked = category.state;
            targets.push_back(target.onHost());
        }
        auto [rows, total] =
            JunkFileModuleInfo::getJunkFileFolderInfoList(targets, progress, showPercent, filter);
        category.files = std::move(rows);
        category.size = total;
    } else {
        // Nothing to look at finds nothing: rows of an earlier scan would be stale.
        clearRows(category);
        MainQueueReporter({}, showPercent).percent(1.0f);
    }
}

void JunkFileService::scanSystemCache(Category& category, const Progress& progress,
                                      const ShowPercent& showPercent) {
    if (NSProcessInfo::isOperatingSystemAtLeast(sierra))
        scanFolder(category, progress, showPercent, systemCacheFilter);
    else
        scanFolder(category, progress, showPercent);
}

bool JunkFileService::systemCacheFilter(const URL& u, DirectoryEnumerator& e) {
    const std::string path = u.path();
    if (!FileManager::defaultManager().isDeletableFile(path)) return false;
    // The levels are those of the Mac path: the root a test or the sample home stands on may
    // itself hold any text.
    if (HostPaths::unresolve(path).find("/var/folders") != std::string::npos && e.level() < 4) return false;
    return true;
}

bool JunkFileService::photoFilter(const std::optional<URLResourceValues>& values) {
    return values && values->isRegularFile.value_or(false);
}

void JunkFileService::scanPhoto(Category& category, const Progress& progress,
                                const ShowPercent& showPercent) {
    std::optional<URL> library = JunkFileModuleInfo::getPhotoslibraryPath("photoslibrary");
    if (category.state == -1) category.state = 0;
    std::vector<std::shared_ptr<FolderInfo>> rows;
    std::int64_t total = 0;
    if (library) {
        std::vector<const char*> folders;
        if (NSProcessInfo::isOperatingSystemAtLeast(sierra))
            folders = {newOSXPhotoAddComponentPath1, newOSXPhotoAddComponentPath2};
        else
            folders = {oldOSXPhotoAddComponentPath1};
        // The media folders are listed at once and joined in their order.
        std::vector<JunkFileModuleInfo::Rows> found(folders.size());
        MainQueueReporter::inOrder(folders.size(), [&](std::size_t i) {
            found[i] =
                JunkFileModuleInfo::getPhotoInfoList(library->appendingPathComponent(folders[i], true),
                                                     progress, showPercent, photoFilter, category.state);
        });
        for (auto& [list, bytes] : found) {
            rows.insert(rows.end(), list.begin(), list.end());
            total += bytes;
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i]->findex = static_cast<std::int64_t>(i);
    // A library gone or emptied since the last scan leaves nothing to clean.
    category.files = std::move(rows);
    category.size = total;
    MainQueueReporter({}, showPercent).percent(1.0f);
}

bool JunkFileService::cleanJunkFile(std::shared_ptr<CleanProtocol> cleanController) {
    return ModuleCleanService::cleanModule(moduleIndex, std::move(cleanController));
}
