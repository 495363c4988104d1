#include "app/ModuleCleanService.hpp"

#include "app/AppModuleService.hpp"
#include "app/CleanManager.hpp"
#include "app/CleanProtocol.hpp"
#include "app/FolderInfo.hpp"
#include "app/LogUtil.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/FileManager.hpp"

#include <algorithm>
#include <mutex>
#include <set>
#include <unordered_map>

namespace {

struct Busy {
    std::mutex mutex;
    std::set<std::int64_t> cleaning;
    std::map<std::int64_t, int> scanning;
    ModuleCleanService::WardenDeleteFiles handOff;
};

Busy& busy() {
    static Busy instance;
    return instance;
}

void handToWarden(const std::vector<std::string>& urls, const std::shared_ptr<CleanManager>& manager) {
    ModuleCleanService::WardenDeleteFiles handOff;
    {
        std::lock_guard guard(busy().mutex);
        handOff = busy().handOff;
    }
    if (handOff) {
        handOff(urls, manager);
    } else {
        FolderInfo::wardenDeleteFiles(urls, manager);
    }
}

std::string urlText(const FolderInfo& node) {
    return node.url.absoluteString();
}
std::string filePath(const FolderInfo& node) {
    return node.url.path();
}

bool existsAtPath(const std::string& path) {
    return !path.empty() && FileManager::defaultManager().fileExists(path);
}

void postProgress(const std::shared_ptr<CleanProtocol>& screen, std::string text, std::int64_t size) {
    if (!screen) return;
    DispatchQueue::main().async([screen, text = std::move(text), size] { screen->progress(text, size); });
}

void postPercent(const std::shared_ptr<CleanProtocol>& screen, float percent) {
    if (!screen) return;
    DispatchQueue::main().async([screen, percent] { screen->showPercent(percent); });
}

// The outcome of one in-process removal attempt.
enum class Removal { Removed, Gone, ToWarden };

Removal removeItem(const FolderInfo& node) {
    if (FolderInfo::deleteFile(node.url)) return Removal::Removed;
    if (!existsAtPath(Services::handleString(urlText(node)))) return Removal::Gone;
    return Removal::ToWarden;
}

// What became of each row's item so far in one clean, by URL text. A module may list one file in
// several categories; it is removed, counted and handed to Warden once.
using Handled = std::unordered_map<std::string, Removal>;

void removeRow(const std::shared_ptr<FolderInfo>& row, std::int64_t ci, std::int64_t fi,
               std::map<std::string, std::int64_t>& wardenFolder, CleanManager& manager, Handled& handled) {
    const std::string url = urlText(*row);
    if (auto twin = handled.find(url); twin != handled.end()) {
        // The row leaves the results with its twin, and stays where its twin stays. Found gone
        // here, it reports no bytes.
        const bool toWarden = twin->second == Removal::ToWarden;
        {
            std::lock_guard guard(manager.mutex);
            (toWarden ? manager.wardenRemoveFolderDict : manager.commonCleanRemoveFolderDict)[ci].push_back(
                fi);
        }
        if (!toWarden) postProgress(manager.cleanService, filePath(*row), 0);
        return;
    }
    const Removal removal = removeItem(*row);
    handled.emplace(url, removal);
    switch (removal) {
    case Removal::Removed: {
        {
            std::lock_guard guard(manager.mutex);
            manager.commonCleanRemoveFolderDict[ci].push_back(fi);
            manager.commonCleanFileNumber += 1;
            manager.commonCleanFileSize += row->size;
            manager.removedFiles.insert(url);
        }
        postProgress(manager.cleanService, filePath(*row), row->size);
        break;
    }
    case Removal::Gone: {
        {
            std::lock_guard guard(manager.mutex);
            manager.commonCleanRemoveFolderDict[ci].push_back(fi);
            manager.removedFiles.insert(url);
        }
        postProgress(manager.cleanService, filePath(*row), 0);
        break;
    }
    case Removal::ToWarden: {
        std::lock_guard guard(manager.mutex);
        manager.helperFileNumber += 1;
        manager.helperFileSize += row->size;
        manager.wardenRemoveFolderDict[ci].push_back(fi);
        wardenFolder[url] = row->size;
        break;
    }
    }
}

bool inRange(std::int64_t index, std::size_t count) {
    return index >= 0 && static_cast<std::size_t>(index) < count;
}

std::vector<Category>* categoriesOf(std::int64_t moduleIndex) {
    auto& modules = AppModuleService::appModules();
    if (!inRange(moduleIndex, modules.size())) return nullptr;
    auto& categories = modules[static_cast<std::size_t>(moduleIndex)].categories;
    return categories ? &*categories : nullptr;
}

void runLoop(std::int64_t moduleIndex, std::vector<Category> categories,
             const std::shared_ptr<CleanProtocol>& screen) {
    const auto n = static_cast<std::int64_t>(categories.size());
    auto manager = std::make_shared<CleanManager>(moduleIndex, n, screen);
    bool endedByLoop = n == 0;
    Handled handled;
    for (std::int64_t ci = 0; ci < n; ++ci) {
        const Category& category = categories[static_cast<std::size_t>(ci)];
        std::map<std::string, std::int64_t> wardenFolder;
        {
            std::lock_guard guard(manager->mutex);
            manager->wardenRemoveFolderDict[ci] = {};
            manager->wardenChildrenRemoveFolderDict[ci] = {};
            manager->commonCleanRemoveFolderDict[ci] = {};
            manager->commonCleanChildrenRemoveFolderDict[ci] = {};
        }
        if (category.state != 0) {
            const bool localization = category.type == "Localization";
            const auto m = static_cast<std::int64_t>(category.files.size());
            for (std::int64_t fi = 0; fi < m; ++fi) {
                const auto& row = category.files[static_cast<std::size_t>(fi)];
                if (row->checked == 1 && localization) {
                    // An application's own bundle is never removed here, only its ticked localisations.
                    ModuleCleanService::cleanChildrenModule(moduleIndex, row, ci, fi, wardenFolder, *manager);
                    std::lock_guard guard(manager->mutex);
                    manager->wardenRemoveFolderDict[ci].push_back(fi);
                } else if (row->checked == 1) {
                    removeRow(row, ci, fi, wardenFolder, *manager, handled);
                } else if (row->checked == -1) {
                    ModuleCleanService::cleanChildrenModule(moduleIndex, row, ci, fi, wardenFolder, *manager);
                }
                // The whole clean runs from 0 to 1, each category taking an equal share.
                const float within = static_cast<float>(fi + 1) / static_cast<float>(m);
                postPercent(screen, (static_cast<float>(ci) + within) / static_cast<float>(n));
            }
        }
        if (wardenFolder.empty()) {
            if (manager->raiseCleanNumber()) endedByLoop = true;
            continue;
        }
        std::vector<std::string> urls;
        urls.reserve(wardenFolder.size());
        {
            std::lock_guard guard(manager->mutex);
            for (const auto& [url, size] : wardenFolder) {
                manager->allFilePathAndSize[url] = size;
                urls.push_back(url);
            }
        }
        handToWarden(urls, manager);
    }
    manager->loopDidFinish();
    if (endedByLoop) manager->endClean();
}

// Children pass over the given maps: children leave their rows from the highest position down,
// the rest are renumbered and the row takes the sum of what is left. Children handed to Warden
// that it reported as failed stay; their rows are noted in `keptRows`.
void pruneChildren(CleanManager& manager, std::vector<CleanManager::PairMap*> maps, bool wardenMapsIncluded,
                   std::set<std::pair<std::int64_t, std::int64_t>>& keptRows) {
    std::vector<Category>* categories = categoriesOf(manager.moduleIndex);
    std::map<std::int64_t, std::map<std::int64_t, std::vector<std::pair<std::int64_t, bool>>>> grouped;
    for (std::size_t mi = 0; mi < maps.size(); ++mi) {
        const bool fromWarden = wardenMapsIncluded && mi == 0;
        for (const auto& [ci, pairs] : *maps[mi]) {
            auto& rows = grouped[ci];
            for (const auto& [fi, k] : pairs)
                rows[fi].emplace_back(k, fromWarden);
        }
        maps[mi]->clear();
    }
    if (!categories) return;
    for (auto& [ci, rows] : grouped) {
        if (!inRange(ci, categories->size())) continue;
        Category& category = (*categories)[static_cast<std::size_t>(ci)];
        for (auto& [fi, children] : rows) {
            if (!inRange(fi, category.files.size())) continue;
            FolderInfo& row = *category.files[static_cast<std::size_t>(fi)];
            std::sort(children.begin(), children.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
            for (const auto& [k, fromWarden] : children) {
                if (!inRange(k, row.children.size())) continue;
                const auto& child = row.children[static_cast<std::size_t>(k)];
                if (fromWarden && manager.wardenFailedFiles.count(urlText(*child))) {
                    keptRows.emplace(ci, fi);
                    continue;
                }
                row.children.erase(row.children.begin() + k);
            }
            std::int64_t size = 0;
            for (std::size_t i = 0; i < row.children.size(); ++i) {
                row.children[i]->findex = static_cast<std::int64_t>(i);
                size += row.children[i]->size;
            }
            row.size = size;
        }
    }
}

// Row pass: as the children pass, one level up; every category that the maps name is renumbered
// and re-summed, also when nothing left it.
void pruneRows(CleanManager& manager, std::vector<CleanManager::IndexMap*> maps, bool wardenMapsIncluded,
               const std::set<std::pair<std::int64_t, std::int64_t>>& keptRows) {
    std::vector<Category>* categories = categoriesOf(manager.moduleIndex);
    std::map<std::int64_t, std::vector<std::pair<std::int64_t, bool>>> grouped;
    for (std::size_t mi = 0; mi < maps.size(); ++mi) {
        const bool fromWarden = wardenMapsIncluded && mi == 0;
        for (const auto& [ci, rows] : *maps[mi]) {
            auto& list = grouped[ci];
            for (std::int64_t fi : rows)
                list.emplace_back(fi, fromWarden);
        }
        maps[mi]->clear();
    }
    if (!categories) return;
    for (auto& [ci, rows] : grouped) {
        if (!inRange(ci, categories->size())) continue;
        Category& category = (*categories)[static_cast<std::size_t>(ci)];
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [fi, fromWarden] : rows) {
            if (!inRange(fi, category.files.size())) continue;
            if (fromWarden &&
                (keptRows.count({ci, fi}) ||
                 manager.wardenFailedFiles.count(urlText(*category.files[static_cast<std::size_t>(fi)]))))
                continue;
            category.files.erase(category.files.begin() + fi);
        }
        std::int64_t size = 0;
        for (std::size_t i = 0; i < category.files.size(); ++i) {
            category.files[i]->findex = static_cast<std::int64_t>(i);
            size += category.files[i]->size;
        }
        category.size = size;
    }
}

// Rows left unticked whose file this clean removed under another row (a file listed in two
// categories) name nothing any more: they leave the results too. Warden's removals count when
// wardenIncluded.
void pruneCopies(CleanManager& manager, bool wardenIncluded) {
    std::vector<Category>* categories = categoriesOf(manager.moduleIndex);
    if (!categories) return;
    auto removed = [&](const FolderInfo& row) {
        const std::string url = urlText(row);
        if (manager.removedFiles.count(url)) return true;
        return wardenIncluded && manager.allFilePathAndSize.count(url) &&
               !manager.wardenFailedFiles.count(url);
    };
    for (Category& category : *categories) {
        const auto before = category.files.size();
        std::erase_if(category.files, [&](const std::shared_ptr<FolderInfo>& row) { return removed(*row); });
        if (category.files.size() == before) continue;
        std::int64_t size = 0;
        for (std::size_t i = 0; i < category.files.size(); ++i) {
            category.files[i]->findex = static_cast<std::int64_t>(i);
            size += category.files[i]->size;
        }
        category.size = size;
        category.state = AppModuleService::calculateParentState(category.files);
    }
}

} // namespace

void ModuleCleanService::cleanModule(std::int64_t moduleIndex, std::shared_ptr<CleanProtocol> cleanService) {
    bool refused = false;
    {
        std::lock_guard guard(busy().mutex);
        auto scan = busy().scanning.find(moduleIndex);
        refused = busy().cleaning.count(moduleIndex) || (scan != busy().scanning.end() && scan->second > 0);
        if (!refused) busy().cleaning.insert(moduleIndex);
    }
    if (refused) {
        LogUtil::log("Module " + std::to_string(moduleIndex) + " is being scanned or cleaned; clean refused");
        if (cleanService)
            DispatchQueue::main().async([cleanService] { cleanService->done(false, {}, 0, 0); });
        return;
    }
    std::vector<Category> categories;
    if (std::vector<Category>* live = categoriesOf(moduleIndex)) categories = *live;
    DispatchQueue::global().async([moduleIndex, categories = std::move(categories), cleanService]() mutable {
        runLoop(moduleIndex, std::move(categories), cleanService);
    });
}

void ModuleCleanService::cleanChildrenModule(std::int64_t, const std::shared_ptr<FolderInfo>& file,
                                             std::int64_t ci, std::int64_t fi,
                                             std::map<std::string, std::int64_t>& wardenFolder,
                                             CleanManager& cleanManager) {
    const auto count = static_cast<std::int64_t>(file->children.size());
    for (std::int64_t k = 0; k < count; ++k) {
        const auto& child = file->children[static_cast<std::size_t>(k)];
        if (child->checked != 1) continue;
        switch (removeItem(*child)) {
        case Removal::Removed: {
            {
                std::lock_guard guard(cleanManager.mutex);
                cleanManager.commonCleanChildrenRemoveFolderDict[ci].emplace_back(fi, k);
                cleanManager.commonCleanFileSize += child->size;
                cleanManager.commonCleanFileNumber += 1;
            }
            postProgress(cleanManager.cleanService, filePath(*child), child->size);
            break;
        }
        case Removal::Gone: {
            {
                std::lock_guard guard(cleanManager.mutex);
                cleanManager.commonCleanChildrenRemoveFolderDict[ci].emplace_back(fi, k);
            }
            postProgress(cleanManager.cleanService, filePath(*child), 0);
            break;
        }
        case Removal::ToWarden: {
            std::lock_guard guard(cleanManager.mutex);
            cleanManager.helperFileSize += child->size;
            cleanManager.helperFileNumber += 1;
            cleanManager.wardenChildrenRemoveFolderDict[ci].emplace_back(fi, k);
            wardenFolder[urlText(*child)] = child->size;
            break;
        }
        }
    }
}

void ModuleCleanService::updateModuleCategoryAndDetail(const std::shared_ptr<CleanManager>& cleanManager) {
    std::lock_guard guard(cleanManager->mutex);
    std::set<std::pair<std::int64_t, std::int64_t>> keptRows;
    pruneChildren(
        *cleanManager,
        {&cleanManager->wardenChildrenRemoveFolderDict, &cleanManager->commonCleanChildrenRemoveFolderDict},
        true, keptRows);
    pruneRows(*cleanManager,
              {&cleanManager->wardenRemoveFolderDict, &cleanManager->commonCleanRemoveFolderDict}, true,
              keptRows);
    pruneCopies(*cleanManager, true);
}

void ModuleCleanService::cleanChildrenFile(const std::shared_ptr<CleanManager>& cleanManager) {
    std::lock_guard guard(cleanManager->mutex);
    std::set<std::pair<std::int64_t, std::int64_t>> keptRows;
    pruneChildren(
        *cleanManager,
        {&cleanManager->wardenChildrenRemoveFolderDict, &cleanManager->commonCleanChildrenRemoveFolderDict},
        true, keptRows);
}

void ModuleCleanService::cleanFile(const std::shared_ptr<CleanManager>& cleanManager) {
    std::lock_guard guard(cleanManager->mutex);
    pruneRows(*cleanManager,
              {&cleanManager->wardenRemoveFolderDict, &cleanManager->commonCleanRemoveFolderDict}, true, {});
}

void ModuleCleanService::wardenInstallError(const std::shared_ptr<CleanManager>& cleanManager) {
    std::lock_guard guard(cleanManager->mutex);
    std::set<std::pair<std::int64_t, std::int64_t>> keptRows;
    pruneChildren(*cleanManager, {&cleanManager->commonCleanChildrenRemoveFolderDict}, false, keptRows);
    pruneRows(*cleanManager, {&cleanManager->commonCleanRemoveFolderDict}, false, keptRows);
    pruneCopies(*cleanManager, false);
}

bool ModuleCleanService::isCleaning(std::int64_t moduleIndex) {
    std::lock_guard guard(busy().mutex);
    return busy().cleaning.count(moduleIndex) > 0;
}

bool ModuleCleanService::beginScan(std::int64_t moduleIndex) {
    std::lock_guard guard(busy().mutex);
    if (busy().cleaning.count(moduleIndex)) return false;
    busy().scanning[moduleIndex] += 1;
    return true;
}

void ModuleCleanService::endScan(std::int64_t moduleIndex) {
    std::lock_guard guard(busy().mutex);
    auto it = busy().scanning.find(moduleIndex);
    if (it != busy().scanning.end() && --it->second <= 0) busy().scanning.erase(it);
}

void ModuleCleanService::setWardenDeleteFiles(WardenDeleteFiles handOff) {
    std::lock_guard guard(busy().mutex);
    busy().handOff = std::move(handOff);
}

void ModuleCleanService::cleanDidEnd(std::int64_t moduleIndex) {
    std::lock_guard guard(busy().mutex);
    busy().cleaning.erase(moduleIndex);
}
