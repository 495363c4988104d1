#include "app/CleanLoop.hpp"

#include "app/CleanGuard.hpp"
#include "app/CleanManager.hpp"
#include "app/CleanProtocol.hpp"
#include "app/CleanShares.hpp"
#include "app/FolderInfo.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/RemovedNames.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// inTurn: removed when its turn comes, in the plan's order; twin: a later sighting of an item,
// which shares the outcome of the first; refused: an item the guard keeps any clean from touching;
// changed: no longer what the scan listed (or, for a copy, the copy kept of it is not), left;
// afterFirst: an application's leftover, which waits for its bundle's outcome; afterWarden: one
// handed to Warden after its bundle, in a list that goes only once the bundle is gone.
enum class Outcome : std::uint8_t {
    pending,
    removed,
    gone,
    toWarden,
    inTurn,
    twin,
    refused,
    changed,
    afterFirst,
    afterWarden
};

// An item's place in the plan: its category and its position among the category's items.
struct Place {
    std::size_t ci = 0;
    std::size_t i = 0;
    bool operator==(const Place&) const = default;
};

struct PlaceHash {
    std::size_t operator()(const Place& p) const { return std::hash<std::size_t>()(p.ci * 1000003u ^ p.i); }
};

// A run of consecutive items of one category that share their folder.
struct Unit {
    std::size_t ci = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Enough for a folder to be one unit most of the time, small enough that a huge folder still
// reports as it goes.
constexpr std::size_t kUnitLimit = 1024;
// Reports per main-queue work item.
constexpr std::size_t kBatchLimit = 512;
// Removing waits on the disk far more than on the processor, and a disk serves several removals
// at once: the threads may outnumber the cores.
constexpr std::size_t kMostThreads = 16;
// While items go, the share of the work done so far and the number of items removed reach the
// screen every so many entries removed, ahead of the recording, which waits for the items before
// it: a large folder would otherwise hold the bar for as long as it takes.
constexpr std::size_t kLiveEntries = 256;

// The URL text of an item without the "/" that ends a folder's.
std::string_view itemKey(const CleanPlan::Item& item) {
    std::string_view text = item.node->url.absoluteString();
    while (text.size() > 1 && text.back() == '/')
        text.remove_suffix(1);
    return text;
}

std::string_view parentKey(std::string_view key) {
    const auto slash = key.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : key.substr(0, slash);
}

struct Report {
    std::string text;
    std::int64_t size = 0;
    float percent = 0;
    bool isPercent = false;
};

class Loop : public std::enable_shared_from_this<Loop> {
public:
    Loop(std::shared_ptr<CleanManager> manager, std::shared_ptr<const CleanPlan> plan)
        : manager_(std::move(manager)), planHolder_(std::move(plan)), plan_(*planHolder_),
          screen_(manager_->cleanService) {
        outcomes_.resize(plan_.categories.size());
        paths_.resize(plan_.categories.size());
        for (std::size_t ci = 0; ci < plan_.categories.size(); ++ci) {
            outcomes_[ci].assign(plan_.categories[ci].items.size(), Outcome::pending);
            paths_[ci].resize(plan_.categories[ci].items.size());
        }
    }

    void start() {
        openCategories();
        markMeetings();
        waitForFirstRows();
        holdCopiesWithoutKeeper();
        // A later sighting and an item left unremoved take no work.
        shares_ = CleanShares(plan_, [this](std::size_t ci, std::size_t i) {
            return outcomes_[ci][i] != Outcome::twin && outcomes_[ci][i] != Outcome::changed;
        });
        makeUnits();
        done_.assign(units_.size(), 0);
        if (units_.empty()) {
            finish();
            return;
        }
        const auto threads = std::min(units_.size(), kMostThreads);
        auto self = shared_from_this();
        for (std::size_t t = 1; t < threads; ++t)
            DispatchQueue::global().async([self] { self->work(); });
        work();
    }

private:
    // Every category is a key of the four index maps before anything is recorded.
    void openCategories() {
        std::lock_guard guard(manager_->mutex);
        for (std::size_t ci = 0; ci < plan_.categories.size(); ++ci) {
            const auto key = static_cast<std::int64_t>(ci);
            manager_->wardenRemoveFolderDict[key] = {};
            manager_->wardenChildrenRemoveFolderDict[key] = {};
            manager_->commonCleanRemoveFolderDict[key] = {};
            manager_->commonCleanChildrenRemoveFolderDict[key] = {};
        }
    }

    // A later sighting of an item shares the first one's outcome; items that hold or lie in
    // another item wait for their turn.
    void markMeetings() {
        std::unordered_map<std::string_view, Place> firsts;
        std::unordered_set<std::string_view> parents;
        std::string_view lastParent;
        bool anyParent = false;
        for (std::size_t ci = 0; ci < plan_.categories.size(); ++ci) {
            const auto& items = plan_.categories[ci].items;
            for (std::size_t i = 0; i < items.size(); ++i) {
                const std::string_view key = itemKey(items[i]);
                auto [first, isNew] = firsts.try_emplace(key, Place{ci, i});
                if (!isNew) {
                    outcomes_[ci][i] = Outcome::twin;
                    twins_[Place{ci, i}] = first->second;
                }
                const std::string_view parent = parentKey(key);
                if (!anyParent || parent != lastParent) parents.insert(parent);
                lastParent = parent;
                anyParent = true;
            }
        }
        // A folder that holds another item is one of that item's parents or above them.
        std::unordered_set<std::string_view> holders;
        std::unordered_set<std::string_view> heldParents;
        for (std::string_view parent : parents) {
            for (std::string_view up = parent; !up.empty(); up = parentKey(up)) {
                if (firsts.count(up)) {
                    holders.insert(up);
                    heldParents.insert(parent);
                }
            }
        }
        if (holders.empty()) return;
        for (std::size_t ci = 0; ci < plan_.categories.size(); ++ci) {
            const auto& items = plan_.categories[ci].items;
            for (std::size_t i = 0; i < items.size(); ++i) {
                const std::string_view key = itemKey(items[i]);
                if (outcomes_[ci][i] == Outcome::pending &&
                    (holders.count(key) || heldParents.count(parentKey(key))))
                    outcomes_[ci][i] = Outcome::inTurn;
            }
        }
    }

    // An application's leftovers wait for its bundle: removing them while the bundle stays would
    // leave the application without its data.
    void waitForFirstRows() {
        for (std::size_t ci = 0; ci < plan_.categories.size(); ++ci) {
            if (!plan_.categories[ci].afterFirstRow) continue;
            for (std::size_t i = 1; i < outcomes_[ci].size(); ++i)
                if (outcomes_[ci][i] != Outcome::twin) outcomes_[ci][i] = Outcome::afterFirst;
        }
    }

    // A group whose unticked items none of them still keep what the group is of keeps its ticked
    // ones too: they may be all that is left of the file, or of the shot.
    void holdCopiesWithoutKeeper() {
        const bool lookalikes = plan_.groups == CleanPlan::Groups::lookalikes;
        const auto keeps = [lookalikes](const std::shared_ptr<FolderInfo>& kept) {
            return lookalikes ? kept->isTheListedItem() : kept->isTheListedFile();
        };
        for (std::size_t ci = 0; ci < plan_.categories.size(); ++ci) {
            const auto& keepers = plan_.categories[ci].keepers;
            if (keepers.empty() || std::any_of(keepers.begin(), keepers.end(), keeps)) continue;
            for (Outcome& outcome : outcomes_[ci])
                if (outcome != Outcome::twin) outcome = Outcome::changed;
        }
    }

    // One thread's removals as the live progress counts them: each step of an item's removal
    // adds its part of the item's share, and the item's end what is left of it, so a folder's
    // share fills as its entries go whatever the scan counted.
    class LiveCount {
    public:
        LiveCount(Loop& loop, std::size_t ci) : loop_(loop), ci_(ci) {}
        ~LiveCount() {
            endItem();
            loop_.addLive(credit_, removed_, false);
        }
        // Before the item at position i and before each entry inside it.
        void entered(std::size_t i) {
            if (current_ != i) {
                endItem();
                current_ = i;
                stepsLeft_ = loop_.shares_.steps(ci_, i);
                perStep_ = loop_.shares_.item(ci_, i) / stepsLeft_;
                credited_ = 0;
            }
            if (stepsLeft_ >= 1) {
                stepsLeft_ -= 1;
                credit_ += perStep_;
                credited_ += perStep_;
            }
            if (++sinceReport_ < kLiveEntries) return;
            sinceReport_ = 0;
            loop_.addLive(credit_, removed_, true);
            credit_ = 0;
            removed_ = 0;
        }
        // Items of this thread's work that are gone from disk.
        void removed(std::int64_t n) { removed_ += n; }

    private:
        void endItem() {
            if (current_) credit_ += std::max(0.0, loop_.shares_.item(ci_, *current_) - credited_);
            current_.reset();
        }

        Loop& loop_;
        const std::size_t ci_;
        std::optional<std::size_t> current_;
        double stepsLeft_ = 0;
        double perStep_ = 0;
        double credited_ = 0; // of the current item
        std::size_t sinceReport_ = 0;
        double credit_ = 0;
        std::int64_t removed_ = 0;
    };

    // Adds done shares and removed items to the live totals and, when asked, tells the screen.
    void addLive(double credit, std::int64_t removed, bool tell) {
        std::lock_guard guard(liveMutex_);
        liveDone_ += credit;
        liveRemoved_ += removed;
        if (!tell || !screen_) return;
        // Short of the end: only the clean's end shows all done.
        const float percent = std::min(static_cast<float>(liveDone_), 0.9999f);
        DispatchQueue::main().async([screen = screen_, shown = shown_, percent, removed = liveRemoved_] {
            screen->showRemoved(removed);
            if (percent < *shown) return;
            *shown = percent;
            screen->showPercent(percent);
        });
    }

    void makeUnits() {
        for (std::size_t ci = 0; ci < plan_.categories.size(); ++ci) {
            const auto& items = plan_.categories[ci].items;
            std::size_t begin = 0;
            for (std::size_t i = 1; i <= items.size(); ++i) {
                // A folder is a unit of its own: the folders of one parent, a cache's application
                // folders, are emptied at once.
                const bool cut = i == items.size() || i - begin >= kUnitLimit ||
                                 items[begin].node->isFolder || items[i].node->isFolder ||
                                 parentKey(itemKey(items[i])) != parentKey(itemKey(items[begin]));
                if (!cut) continue;
                units_.push_back({ci, begin, i});
                begin = i;
            }
        }
    }

    void work() {
        for (;;) {
            const std::size_t u = nextUnit_.fetch_add(1);
            if (u >= units_.size()) return;
            removeUnit(units_[u]);
            {
                std::lock_guard guard(emitMutex_);
                done_[u] = 1;
                if (emitting_) continue;
                emitting_ = true;
            }
            emitReady();
        }
    }

    // Removes the items of one unit that need not wait for their turn.
    void removeUnit(const Unit& unit) {
        const auto& items = plan_.categories[unit.ci].items;
        auto& outcomes = outcomes_[unit.ci];
        auto& paths = paths_[unit.ci];
        std::string folder;
        std::vector<std::string> names;
        std::vector<ItemStamp> listed;
        std::vector<std::size_t> positions;
        for (std::size_t i = unit.begin; i < unit.end; ++i) {
            if (outcomes[i] == Outcome::inTurn || outcomes[i] == Outcome::twin ||
                outcomes[i] == Outcome::changed || outcomes[i] == Outcome::afterFirst)
                continue;
            const URL& url = items[i].node->url;
            paths[i] = url.path();
            if (!url.isFileURL()) {
                // Names no file: nothing to remove.
                outcomes[i] = Outcome::gone;
                continue;
            }
            if (items[i].held || guard_.refuses(paths[i])) {
                outcomes[i] = Outcome::refused;
                continue;
            }
            if (unlisted(*items[i].node)) {
                outcomes[i] = leftUnlisted(paths[i]);
                continue;
            }
            const auto slash = paths[i].rfind('/');
            if (slash == std::string::npos || slash + 1 == paths[i].size()) {
                outcomes[i] = afterFailure(paths[i]);
                continue;
            }
            if (names.empty()) folder = slash == 0 ? std::string("/") : paths[i].substr(0, slash);
            names.push_back(paths[i].substr(slash + 1));
            listed.push_back(items[i].node->stamp());
            positions.push_back(i);
        }
        if (names.empty()) return;
        LiveCount live(*this, unit.ci);
        const auto errors = FileManager::defaultManager().removeItems(
            folder, names, listed, [&live, &positions](std::size_t n) { live.entered(positions[n]); },
            &removedNames_);
        for (std::size_t n = 0; n < positions.size(); ++n) {
            const std::size_t i = positions[n];
            outcomes[i] = errors[n] ? afterFailure(paths[i], errors[n]) : Outcome::removed;
        }
        live.removed(std::count_if(outcomes.begin() + static_cast<std::ptrdiff_t>(unit.begin),
                                   outcomes.begin() + static_cast<std::ptrdiff_t>(unit.end), isGone));
    }

    // A row that no listing made carries no identity: whatever stands at its name now is not
    // known to be what the scan saw, so it is left, and named as refused while it is there.
    static bool unlisted(const FolderInfo& node) { return node.listedType == ItemStamp::Type::none; }
    static Outcome leftUnlisted(const std::string& path) {
        return FileManager::defaultManager().itemExists(path) ? Outcome::refused : Outcome::gone;
    }

    static bool isGone(Outcome outcome) { return outcome == Outcome::removed || outcome == Outcome::gone; }

    // What is no longer the item listed is left; what was not removed and is still there goes to
    // Warden; what is not there counts as gone.
    static Outcome afterFailure(const std::string& path, std::error_code error = {}) {
        if (error == ItemStamp::changed()) return Outcome::changed;
        return FileManager::defaultManager().itemExists(path) ? Outcome::toWarden : Outcome::gone;
    }

    // The outcome of an item this clean does not touch, from what the plan and the guard say of
    // it; nothing for one it may remove.
    std::optional<Outcome> untouched(const CleanPlan::Item& item, const std::string& path) const {
        if (!item.node->url.isFileURL()) return Outcome::gone;
        if (item.held || guard_.refuses(path)) return Outcome::refused;
        if (unlisted(*item.node)) return leftUnlisted(path);
        return std::nullopt;
    }

    Outcome removeInTurn(const CleanPlan::Item& item, std::size_t ci, std::size_t i, std::string& path) {
        path = item.node->url.path();
        if (const auto left = untouched(item, path)) return *left;
        const auto slash = path.rfind('/');
        if (slash == std::string::npos || slash + 1 == path.size()) return afterFailure(path);
        const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
        LiveCount live(*this, ci);
        const auto errors = FileManager::defaultManager().removeItems(
            folder, {path.substr(slash + 1)}, {item.node->stamp()},
            [&live, i](std::size_t) { live.entered(i); }, &removedNames_);
        const Outcome outcome = errors[0] ? afterFailure(path, errors[0]) : Outcome::removed;
        if (isGone(outcome)) live.removed(1);
        return outcome;
    }

    // The outcome of an application's bundle, the first item of its category: already recorded,
    // since its unit comes first.
    Outcome firstOutcome(std::size_t ci) const {
        Outcome outcome = outcomes_[ci][0];
        if (outcome == Outcome::twin) {
            const Place first = twins_.at(Place{ci, 0});
            outcome = outcomes_[first.ci][first.i];
        }
        return outcome;
    }

    // A leftover once its bundle's outcome is known: removed in turn when this clean removed the
    // bundle, handed to Warden after the bundle when Warden has it, and left otherwise. A bundle
    // no longer where the scan listed it was not removed: it may live on elsewhere, on its data.
    Outcome afterFirstRow(const CleanPlan::Item& item, std::size_t ci, std::size_t i, std::string& path) {
        switch (firstOutcome(ci)) {
        case Outcome::removed:
            return removeInTurn(item, ci, i, path);
        case Outcome::toWarden:
        case Outcome::afterWarden:
            path = item.node->url.path();
            return untouched(item, path).value_or(Outcome::afterWarden);
        default:
            path = item.node->url.path();
            return untouched(item, path).value_or(Outcome::refused);
        }
    }

    // One thread at a time records the units whose turn has come, in order.
    void emitReady() {
        for (;;) {
            std::size_t u = 0;
            {
                std::lock_guard guard(emitMutex_);
                if (nextEmit_ >= units_.size() || !done_[nextEmit_]) {
                    emitting_ = false;
                    return;
                }
                u = nextEmit_++;
            }
            emitUnit(units_[u]);
            if (u + 1 == units_.size()) finish();
        }
    }

    void emitUnit(const Unit& unit) {
        closeCategoriesBefore(unit.ci);
        const auto& category = plan_.categories[unit.ci];
        auto& outcomes = outcomes_[unit.ci];
        auto& paths = paths_[unit.ci];
        for (std::size_t i = unit.begin; i < unit.end; ++i) {
            if (outcomes[i] == Outcome::inTurn)
                outcomes[i] = removeInTurn(category.items[i], unit.ci, i, paths[i]);
            else if (outcomes[i] == Outcome::afterFirst)
                outcomes[i] = afterFirstRow(category.items[i], unit.ci, i, paths[i]);
        }
        const auto ci = static_cast<std::int64_t>(unit.ci);
        std::lock_guard guard(manager_->mutex);
        for (std::size_t i = unit.begin; i < unit.end; ++i) {
            const CleanPlan::Item& item = category.items[i];
            passRowsBefore(item.fi);
            const std::int64_t size = item.node->size;
            Outcome outcome = outcomes[i];
            bool counted = true;
            if (outcome == Outcome::twin) {
                // Removed, counted and handed to Warden once: this sighting follows the first.
                const Place first = twins_.at(Place{unit.ci, i});
                outcome = outcomes_[first.ci][first.i];
                if (outcome != Outcome::toWarden && outcome != Outcome::afterWarden &&
                    outcome != Outcome::refused && outcome != Outcome::changed)
                    outcome = Outcome::gone;
                paths[i] = item.node->url.path();
                counted = false;
            }
            switch (outcome) {
            case Outcome::removed:
            case Outcome::gone: {
                const bool removed = outcome == Outcome::removed;
                if (item.k < 0) {
                    manager_->commonCleanRemoveFolderDict[ci].push_back(item.fi);
                    manager_->removedFiles.insert(item.node->url.absoluteString());
                } else {
                    manager_->commonCleanChildrenRemoveFolderDict[ci].emplace_back(item.fi, item.k);
                }
                if (removed) {
                    manager_->commonCleanFileNumber += 1;
                    manager_->commonCleanFileSize += size;
                }
                report(Report{std::move(paths[i]), removed ? size : 0, 0, false});
                break;
            }
            case Outcome::toWarden:
            case Outcome::afterWarden: {
                if (item.k < 0)
                    manager_->wardenRemoveFolderDict[ci].push_back(item.fi);
                else
                    manager_->wardenChildrenRemoveFolderDict[ci].emplace_back(item.fi, item.k);
                if (!counted) break;
                manager_->helperFileNumber += 1;
                manager_->helperFileSize += size;
                const bool after = outcome == Outcome::afterWarden;
                (after ? followers_ : wardenFolder_)[item.node->url.absoluteString()] = size;
                (after ? followerStamps_ : wardenStamps_)[item.node->url.absoluteString()] =
                    item.node->stamp();
                break;
            }
            case Outcome::refused:
                // Left where it is and in the results, neither here nor at Warden.
                if (counted) manager_->refusedFiles.push_back(item.node->url.absoluteString());
                break;
            case Outcome::changed:
                if (counted) manager_->changedFiles.push_back(item.node->url.absoluteString());
                break;
            case Outcome::pending:
            case Outcome::inTurn:
            case Outcome::twin:
            case Outcome::afterFirst:
                break;
            }
            paths[i] = std::string();
        }
        if (batch_.size() >= kBatchLimit) flush();
    }

    // Caller holds the record's mutex. Rows before `fi` are done: each reports its percent step,
    // and a fully ticked localisation row is recorded after its children.
    void passRowsBefore(std::int64_t fi) {
        const auto& category = plan_.categories[cursorCategory_];
        for (; cursorRow_ < fi; ++cursorRow_) {
            if (cursorLocalization_ < category.localizationRows.size() &&
                category.localizationRows[cursorLocalization_] == cursorRow_) {
                manager_->wardenRemoveFolderDict[static_cast<std::int64_t>(cursorCategory_)].push_back(
                    cursorRow_);
                ++cursorLocalization_;
            }
            if (!category.examined) continue;
            // The whole clean runs from 0 to 1, each row taking the share of its work.
            recordedShare_ += shares_.row(cursorCategory_, cursorRow_);
            report(Report{{}, 0, std::min(static_cast<float>(recordedShare_), 1.0f), true});
            if (batch_.size() >= kBatchLimit) flush();
        }
    }

    void closeCategoriesBefore(std::size_t ci) {
        while (cursorCategory_ < ci)
            closeCategory();
    }

    // The category under the cursor has no more items: its remaining rows report, and what it
    // could not remove goes to Warden.
    void closeCategory() {
        const std::size_t ci = cursorCategory_;
        {
            std::lock_guard guard(manager_->mutex);
            passRowsBefore(plan_.categories[ci].rowCount);
        }
        // Everything the loop reported on this category reaches the screen before Warden's reports.
        flush();
        const auto key = static_cast<std::int64_t>(ci);
        if (wardenFolder_.empty() && followers_.empty()) manager_->raiseCleanNumber();
        if (!wardenFolder_.empty())
            manager_->handOff(key, std::move(wardenFolder_), std::move(wardenStamps_), followers_.empty());
        if (!followers_.empty())
            manager_->handOffAfter(key, std::move(followers_), std::move(followerStamps_),
                                   plan_.categories[ci].items.front().node->url.absoluteString());
        wardenFolder_.clear();
        wardenStamps_.clear();
        followers_.clear();
        followerStamps_.clear();
        ++cursorCategory_;
        cursorRow_ = 0;
        cursorLocalization_ = 0;
    }

    void finish() {
        closeCategoriesBefore(plan_.categories.size());
        if (!plan_.categories.empty() && lastPercent_ < 1.0f) report(Report{{}, 0, 1.0f, true});
        flush();
        manager_->loopDidFinish();
    }

    void report(Report r) {
        if (r.isPercent) lastPercent_ = r.percent;
        if (screen_) batch_.push_back(std::move(r));
    }

    void flush() {
        if (batch_.empty()) return;
        DispatchQueue::main().async([screen = screen_, shown = shown_, batch = std::move(batch_)] {
            for (const Report& r : batch) {
                if (!r.isPercent) {
                    screen->progress(r.text, r.size);
                } else if (r.percent >= *shown) {
                    // The live progress may have shown more already; the bar never goes back.
                    *shown = r.percent;
                    screen->showPercent(r.percent);
                }
            }
        });
        batch_.clear();
    }

    const std::shared_ptr<CleanManager> manager_;
    // Shared with the running cleans' books (see RunningKeepers), which only read it.
    const std::shared_ptr<const CleanPlan> planHolder_;
    const CleanPlan& plan_;
    const std::shared_ptr<CleanProtocol> screen_;
    const CleanGuard guard_;

    // Written by the thread that removes the unit, read by the one that records it after
    // `emitMutex_` has passed between them.
    std::vector<std::vector<Outcome>> outcomes_;
    std::vector<std::vector<std::string>> paths_;
    std::vector<Unit> units_;
    std::unordered_map<Place, Place, PlaceHash> twins_; // a later sighting to the first
    std::atomic<std::size_t> nextUnit_{0};
    // The names of files with several names this clean removed, for the files' other names.
    RemovedNames removedNames_;

    std::mutex emitMutex_;
    std::vector<char> done_;   // under emitMutex_
    std::size_t nextEmit_ = 0; // under emitMutex_
    bool emitting_ = false;    // under emitMutex_

    // The recording thread's own (one at a time, handed on through emitMutex_).
    std::size_t cursorCategory_ = 0;
    std::int64_t cursorRow_ = 0;
    std::size_t cursorLocalization_ = 0;
    CleanManager::WardenFolder wardenFolder_;
    CleanManager::WardenStamps wardenStamps_;
    // An application's leftovers for Warden, which go once Warden has removed its bundle.
    CleanManager::WardenFolder followers_;
    CleanManager::WardenStamps followerStamps_;
    std::vector<Report> batch_;
    float lastPercent_ = -1.0f;
    double recordedShare_ = 0;

    CleanShares shares_; // set before the threads start
    std::mutex liveMutex_;
    double liveDone_ = 0;          // under liveMutex_
    std::int64_t liveRemoved_ = 0; // under liveMutex_
    // The last percent the screen was shown; main queue only.
    const std::shared_ptr<float> shown_ = std::make_shared<float>(-1.0f);
};

} // namespace

void CleanLoop::run(const std::shared_ptr<CleanManager>& manager, std::shared_ptr<const CleanPlan> plan) {
    std::make_shared<Loop>(manager, std::move(plan))->start();
}
