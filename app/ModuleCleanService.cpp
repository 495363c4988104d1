#include "app/ModuleCleanService.hpp"

#include "app/AppModuleService.hpp"
#include "app/CleanLoop.hpp"
#include "app/CleanManager.hpp"
#include "app/CleanPlan.hpp"
#include "app/CleanProtocol.hpp"
#include "app/FolderInfo.hpp"
#include "app/LogUtil.hpp"
#include "app/ModuleSizes.hpp"
#include "app/RunningKeepers.hpp"
#include "app/TwinTicks.hpp"
#include "platform/dispatch/DispatchQueue.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace {

// A running scan of a module, as the scans asked for meanwhile hear it. Its reports come on the
// main queue; the scans join from workers.
struct ScanRun {
    struct Joiner {
        ModuleCleanService::Progress progress;
        ModuleCleanService::ShowPercent showPercent;
        std::function<void()> done;
    };
    std::mutex mutex;
    float percent = 0; // the steps so far, added up
    std::optional<std::pair<std::string, std::int64_t>> line;
    std::vector<Joiner> joiners;
};

struct Busy {
    std::mutex mutex;
    std::set<std::int64_t> cleaning;
    std::map<std::int64_t, int> scanning;
    std::map<std::int64_t, std::shared_ptr<ScanRun>> runs;
    ModuleCleanService::WardenDeleteFiles handOff;
};

Busy& busy() {
    static Busy instance;
    return instance;
}

std::string urlText(const FolderInfo& node) {
    return node.url.absoluteString();
}

bool inRange(std::int64_t index, std::size_t count) {
    return index >= 0 && static_cast<std::size_t>(index) < count;
}

// Whether an item that was handed to Warden stays in the results: after the clean's end, when
// Warden did not remove it and it is still there; after an installation failure, unless a list
// that Warden finished removed it. Caller holds the record's mutex.
bool staysWithWarden(const CleanManager& manager, bool installFailed, const FolderInfo& node) {
    if (installFailed) return !manager.wardenRemovedFiles.count(urlText(node));
    return manager.wardenFailedFiles.count(urlText(node)) > 0;
}

// Takes the marked nodes out of a list in one pass, keeping the order of the rest, renumbers
// them and gives the sum of their sizes. A clean of a hundred thousand rows of one category must
// not move the rest of the list once per row.
std::int64_t dropMarked(FolderInfo::NodeList& nodes, const std::vector<char>& drop) {
    std::size_t kept = 0;
    std::int64_t size = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (drop[i]) continue;
        if (kept != i) nodes[kept] = std::move(nodes[i]);
        nodes[kept]->findex = static_cast<std::int64_t>(kept);
        size += nodes[kept]->size;
        ++kept;
    }
    nodes.resize(kept);
    return size;
}

// Children pass over the given maps: the children they name leave their rows, the rest are
// renumbered and the row takes the sum of what is left. Children handed to Warden that stay (see
// staysWithWarden) keep their place; their rows are noted in `keptRows`.
void pruneChildren(CleanManager& manager, std::vector<CleanManager::PairMap*> maps, bool wardenMapsIncluded,
                   bool installFailed, std::set<std::pair<std::int64_t, std::int64_t>>& keptRows) {
    std::vector<Category>* categories = AppModuleService::categoriesOf(manager.moduleIndex);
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
            std::vector<char> drop(row.children.size(), 0);
            for (const auto& [k, fromWarden] : children) {
                if (!inRange(k, row.children.size())) continue;
                const auto& child = row.children[static_cast<std::size_t>(k)];
                if (fromWarden && staysWithWarden(manager, installFailed, *child)) {
                    keptRows.emplace(ci, fi);
                    continue;
                }
                drop[static_cast<std::size_t>(k)] = 1;
            }
            row.size = dropMarked(row.children, drop);
        }
    }
}

// Row pass: as the children pass, one level up; every category that the maps name is renumbered
// and re-summed by its module's own rule, also when nothing left it.
void pruneRows(CleanManager& manager, std::vector<CleanManager::IndexMap*> maps, bool wardenMapsIncluded,
               bool installFailed, const std::set<std::pair<std::int64_t, std::int64_t>>& keptRows) {
    std::vector<Category>* categories = AppModuleService::categoriesOf(manager.moduleIndex);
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
        std::vector<char> drop(category.files.size(), 0);
        for (const auto& [fi, fromWarden] : rows) {
            if (!inRange(fi, category.files.size())) continue;
            if (fromWarden &&
                (keptRows.count({ci, fi}) ||
                 staysWithWarden(manager, installFailed, *category.files[static_cast<std::size_t>(fi)])))
                continue;
            drop[static_cast<std::size_t>(fi)] = 1;
        }
        dropMarked(category.files, drop);
        category.size = ModuleSizes::categorySize(manager.moduleIndex, category);
    }
}

// Rows left unticked whose file this clean removed under another row (a file listed in two
// categories) name nothing any more: they leave the results too.
void pruneCopies(CleanManager& manager) {
    std::vector<Category>* categories = AppModuleService::categoriesOf(manager.moduleIndex);
    if (!categories) return;
    auto removed = [&](const FolderInfo& row) {
        const std::string url = urlText(row);
        return manager.removedFiles.count(url) || manager.wardenRemovedFiles.count(url);
    };
    for (Category& category : *categories) {
        const auto before = category.files.size();
        std::erase_if(category.files, [&](const std::shared_ptr<FolderInfo>& row) { return removed(*row); });
        if (category.files.size() == before) continue;
        for (std::size_t i = 0; i < category.files.size(); ++i)
            category.files[i]->findex = static_cast<std::int64_t>(i);
        category.size = ModuleSizes::categorySize(manager.moduleIndex, category);
        category.state = AppModuleService::calculateParentState(category.files);
    }
}

} // namespace

bool ModuleCleanService::cleanModule(std::int64_t moduleIndex, std::shared_ptr<CleanProtocol> cleanService,
                                     const std::function<bool(const Category&)>& held,
                                     CleanPlan::Groups groups) {
    if (!beginClean(moduleIndex)) return false;
    // The plan is the ticks as the user gave them, twins included.
    TwinTicks::landAll(moduleIndex);
    auto plan = std::make_shared<CleanPlan>(
        CleanPlan::take(AppModuleService::categoriesOf(moduleIndex), held, groups));
    RunningKeepers::start(moduleIndex, plan);
    DispatchQueue::global().async([moduleIndex, plan, cleanService] {
        RunningKeepers::judge(*plan);
        const auto n = static_cast<std::int64_t>(plan->categories.size());
        CleanLoop::run(std::make_shared<CleanManager>(moduleIndex, n, cleanService), plan);
    });
    return true;
}

void ModuleCleanService::updateModuleCategoryAndDetail(const std::shared_ptr<CleanManager>& cleanManager) {
    std::lock_guard guard(cleanManager->mutex);
    std::set<std::pair<std::int64_t, std::int64_t>> keptRows;
    pruneChildren(
        *cleanManager,
        {&cleanManager->wardenChildrenRemoveFolderDict, &cleanManager->commonCleanChildrenRemoveFolderDict},
        true, false, keptRows);
    pruneRows(*cleanManager,
              {&cleanManager->wardenRemoveFolderDict, &cleanManager->commonCleanRemoveFolderDict}, true,
              false, keptRows);
    pruneCopies(*cleanManager);
}

void ModuleCleanService::cleanChildrenFile(const std::shared_ptr<CleanManager>& cleanManager) {
    std::lock_guard guard(cleanManager->mutex);
    std::set<std::pair<std::int64_t, std::int64_t>> keptRows;
    pruneChildren(
        *cleanManager,
        {&cleanManager->wardenChildrenRemoveFolderDict, &cleanManager->commonCleanChildrenRemoveFolderDict},
        true, false, keptRows);
}

void ModuleCleanService::cleanFile(const std::shared_ptr<CleanManager>& cleanManager) {
    std::lock_guard guard(cleanManager->mutex);
    pruneRows(*cleanManager,
              {&cleanManager->wardenRemoveFolderDict, &cleanManager->commonCleanRemoveFolderDict}, true,
              false, {});
}

void ModuleCleanService::wardenInstallError(const std::shared_ptr<CleanManager>& cleanManager) {
    std::lock_guard guard(cleanManager->mutex);
    std::set<std::pair<std::int64_t, std::int64_t>> keptRows;
    pruneChildren(
        *cleanManager,
        {&cleanManager->wardenChildrenRemoveFolderDict, &cleanManager->commonCleanChildrenRemoveFolderDict},
        true, true, keptRows);
    pruneRows(*cleanManager,
              {&cleanManager->wardenRemoveFolderDict, &cleanManager->commonCleanRemoveFolderDict}, true, true,
              keptRows);
    pruneCopies(*cleanManager);
}

bool ModuleCleanService::isCleaning(std::int64_t moduleIndex) {
    std::lock_guard guard(busy().mutex);
    return busy().cleaning.count(moduleIndex) > 0;
}

bool ModuleCleanService::isAnyCleaning() {
    std::lock_guard guard(busy().mutex);
    return !busy().cleaning.empty();
}

bool ModuleCleanService::beginScan(std::int64_t moduleIndex) {
    std::lock_guard guard(busy().mutex);
    if (busy().cleaning.count(moduleIndex)) return false;
    busy().scanning[moduleIndex] += 1;
    return true;
}

bool ModuleCleanService::beginScan(std::int64_t moduleIndex, Progress& progress, ShowPercent& showPercent,
                                   std::function<void()> done) {
    std::shared_ptr<ScanRun> run;
    {
        std::lock_guard guard(busy().mutex);
        auto scan = busy().scanning.find(moduleIndex);
        if (!busy().cleaning.count(moduleIndex) && scan != busy().scanning.end() && scan->second > 0) {
            // A second scan would put its rows beside the running one's: it takes that scan's,
            // and its screen follows that scan from what it has reported so far.
            std::shared_ptr<ScanRun>& joined = busy().runs[moduleIndex];
            if (!joined) joined = std::make_shared<ScanRun>();
            std::lock_guard runGuard(joined->mutex);
            // The steps counted so far, as each later one reaches it; the line the newest then.
            DispatchQueue::main().async([progress, showPercent, percent = joined->percent, run = joined] {
                if (showPercent && percent != 0) showPercent(percent);
                std::optional<std::pair<std::string, std::int64_t>> line;
                {
                    std::lock_guard guard(run->mutex);
                    line = run->line;
                }
                if (progress && line) progress(line->first, line->second);
            });
            joined->joiners.push_back({std::move(progress), std::move(showPercent), std::move(done)});
            return false;
        }
        if (!busy().cleaning.count(moduleIndex)) {
            busy().scanning[moduleIndex] += 1;
            run = std::make_shared<ScanRun>();
            busy().runs[moduleIndex] = run;
        }
    }
    if (!run) {
        DispatchQueue::main().async([done = std::move(done)] {
            if (done) done();
        });
        return false;
    }
    progress = [run, own = std::move(progress)](const std::string& text, std::int64_t size) {
        std::vector<ScanRun::Joiner> joiners;
        {
            // In one step with the list, so a scan that joins now hears the line once.
            std::lock_guard guard(run->mutex);
            run->line.emplace(text, size);
            joiners = run->joiners;
        }
        if (own) own(text, size);
        for (const ScanRun::Joiner& joiner : joiners)
            if (joiner.progress) joiner.progress(text, size);
    };
    showPercent = [run, own = std::move(showPercent)](float step) {
        std::vector<ScanRun::Joiner> joiners;
        {
            std::lock_guard guard(run->mutex);
            run->percent += step;
            joiners = run->joiners;
        }
        if (own) own(step);
        for (const ScanRun::Joiner& joiner : joiners)
            if (joiner.showPercent) joiner.showPercent(step);
    };
    return true;
}

bool ModuleCleanService::beginClean(std::int64_t moduleIndex) {
    bool refused = false;
    {
        std::lock_guard guard(busy().mutex);
        auto scan = busy().scanning.find(moduleIndex);
        refused = busy().cleaning.count(moduleIndex) || (scan != busy().scanning.end() && scan->second > 0);
        if (!refused) busy().cleaning.insert(moduleIndex);
    }
    if (refused)
        LogUtil::log("Module " + std::to_string(moduleIndex) + " is being scanned or cleaned; clean refused");
    return !refused;
}

void ModuleCleanService::endClean(std::int64_t moduleIndex) {
    cleanDidEnd(moduleIndex);
}

void ModuleCleanService::endScan(std::int64_t moduleIndex) {
    // The scan's rows are new: each category's box follows them, not the tick it had before.
    if (std::vector<Category>* categories = AppModuleService::categoriesOf(moduleIndex))
        for (Category& category : *categories)
            category.state = AppModuleService::calculateParentState(category.files);
    std::vector<ScanRun::Joiner> joined;
    {
        std::lock_guard guard(busy().mutex);
        auto it = busy().scanning.find(moduleIndex);
        if (it != busy().scanning.end() && --it->second <= 0) {
            busy().scanning.erase(it);
            if (auto run = busy().runs.find(moduleIndex); run != busy().runs.end()) {
                // Reports of the scan still on their way reach no one who joined it.
                std::lock_guard runGuard(run->second->mutex);
                joined = std::move(run->second->joiners);
                run->second->joiners.clear();
                busy().runs.erase(run);
            }
        }
    }
    // After the running scan's own end, which its module tells next on this queue.
    for (ScanRun::Joiner& joiner : joined)
        DispatchQueue::main().async([done = std::move(joiner.done)] {
            if (done) done();
        });
}

std::optional<std::vector<Category>> ModuleCleanService::scanCopy(std::int64_t moduleIndex) {
    std::optional<std::vector<Category>> categories;
    DispatchQueue::main().sync([&categories, moduleIndex] {
        auto& modules = AppModuleService::appModules();
        if (static_cast<std::size_t>(moduleIndex) < modules.size())
            categories = modules[static_cast<std::size_t>(moduleIndex)].categories;
    });
    return categories;
}

void ModuleCleanService::endScan(std::int64_t moduleIndex, std::optional<std::vector<Category>> categories,
                                 std::function<void()> done) {
    DispatchQueue::main().async([moduleIndex, categories = std::move(categories), done]() mutable {
        auto& modules = AppModuleService::appModules();
        if (static_cast<std::size_t>(moduleIndex) < modules.size())
            modules[static_cast<std::size_t>(moduleIndex)].categories = std::move(categories);
        endScan(moduleIndex);
        if (done) done();
    });
}

void ModuleCleanService::setWardenDeleteFiles(WardenDeleteFiles handOff) {
    std::lock_guard guard(busy().mutex);
    busy().handOff = std::move(handOff);
}

void ModuleCleanService::handToWarden(const std::vector<std::string>& urls,
                                      const std::vector<std::string>& stamps,
                                      const std::shared_ptr<DeleteFilesProgressProtocol>& delegate) {
    WardenDeleteFiles handOff;
    {
        std::lock_guard guard(busy().mutex);
        handOff = busy().handOff;
    }
    if (handOff) {
        handOff(urls, delegate);
    } else {
        FolderInfo::wardenDeleteFiles(urls, delegate, stamps);
    }
}

void ModuleCleanService::cleanDidEnd(std::int64_t moduleIndex) {
    RunningKeepers::end(moduleIndex);
    std::lock_guard guard(busy().mutex);
    busy().cleaning.erase(moduleIndex);
}
