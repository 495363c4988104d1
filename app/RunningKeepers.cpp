#include "app/RunningKeepers.hpp"

#include "app/FolderInfo.hpp"
#include "platform/foundation/FileManager.hpp"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

struct Entry {
    std::int64_t module = 0;
    std::shared_ptr<CleanPlan> plan;
    // The plans of the cleans that ran as this one started, until it is judged.
    std::vector<std::shared_ptr<const CleanPlan>> before;
};

struct Running {
    std::mutex mutex;
    std::vector<Entry> cleans; // under mutex
    // A judging reads the held marks of other plans, which their own judging writes: one at a time.
    std::mutex judging;
};

Running& running() {
    static Running instance;
    return instance;
}

// An item's place in a plan: its category and its position among the category's items.
struct Place {
    std::size_t ci = 0;
    std::size_t i = 0;
};

// Places by the identity of their items. A birth one side could not read (0) matches any.
class ByIdentity {
public:
    void add(const FileResourceIdentifier& id, Place place, bool folder) {
        places_[Key{id.device, id.inode}].push_back({id.birth, place});
        folders_ = folders_ || folder;
    }
    // Calls `found` with the place of each item of this identity; false when there is none.
    template <typename Found> bool find(const FileResourceIdentifier& id, Found&& found) const {
        const auto it = places_.find(Key{id.device, id.inode});
        if (it == places_.end()) return false;
        bool any = false;
        for (const auto& [birth, place] : it->second)
            if (birth == id.birth || birth == 0 || id.birth == 0) {
                found(place);
                any = true;
            }
        return any;
    }
    // Whether a folder is among the items: only then can one hold another.
    bool holdsFolders() const { return folders_; }

private:
    struct Key {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<std::uint64_t>()(k.inode) ^ (std::hash<std::uint64_t>()(k.device) << 1);
        }
    };
    std::unordered_map<Key, std::vector<std::pair<std::uint64_t, Place>>, KeyHash> places_;
    bool folders_ = false;
};

bool takesAnything(const CleanPlan::CategoryPlan& category) {
    return std::any_of(category.items.begin(), category.items.end(),
                       [](const CleanPlan::Item& item) { return !item.held; });
}

// What a plan takes: each item not held that a listing made, by its identity.
void addTakings(const CleanPlan& plan, ByIdentity& takings) {
    for (std::size_t ci = 0; ci < plan.categories.size(); ++ci) {
        const auto& items = plan.categories[ci].items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const FolderInfo& node = *items[i].node;
            if (items[i].held || !node.url.isFileURL() || node.listedType == ItemStamp::Type::none) continue;
            takings.add(node.identity, Place{ci, i}, node.listedType == ItemStamp::Type::folder);
        }
    }
}

// The identities of items and of the folders they lie in, read from disk once each.
class Disk {
public:
    // The item at the path as it is now, a link counting as itself.
    std::optional<FileResourceIdentifier> identity(const std::string& path) {
        auto [it, isNew] = identities_.try_emplace(path);
        if (isNew)
            if (auto values = URL::fileURLWithPath(path, false)
                                  .resourceValues({URLResourceKey::fileResourceIdentifierKey}))
                it->second = values->fileResourceIdentifier;
        return it->second;
    }

    // Every folder the item at the path lies in, up to "/", its path's links followed.
    const std::vector<FileResourceIdentifier>& folders(const std::string& path) {
        const auto slash = path.rfind('/');
        const std::string parent = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
        auto [it, isNew] = folders_.try_emplace(parent);
        if (!isNew) return it->second;
        std::optional<std::string> up = FileManager::defaultManager().resolvingSymlinksInPath(parent);
        while (up && !up->empty()) {
            if (auto id = identity(*up)) it->second.push_back(*id);
            if (*up == "/") break;
            const auto cut = up->rfind('/');
            up = cut == 0 ? std::string("/") : up->substr(0, cut);
        }
        return it->second;
    }

private:
    std::unordered_map<std::string, std::optional<FileResourceIdentifier>> identities_;
    std::unordered_map<std::string, std::vector<FileResourceIdentifier>> folders_;
};

// Whether the takings take the kept item, as itself or with a folder it lies in; `taker` hears
// the place of each item that does.
template <typename Taker>
bool takes(const ByIdentity& takings, const FolderInfo& kept, Disk& disk, Taker&& taker) {
    if (!kept.url.isFileURL()) return false;
    const std::string path = kept.url.path();
    std::optional<FileResourceIdentifier> id;
    if (kept.listedType != ItemStamp::Type::none)
        id = kept.identity;
    else
        id = disk.identity(path);
    bool taken = id && takings.find(*id, taker);
    if (takings.holdsFolders())
        for (const FileResourceIdentifier& folder : disk.folders(path))
            taken = takings.find(folder, taker) || taken;
    return taken;
}

void judgeAgainst(CleanPlan& own, const std::vector<std::shared_ptr<const CleanPlan>>& before) {
    ByIdentity theirs;
    for (const auto& plan : before)
        addTakings(*plan, theirs);
    ByIdentity mine;
    addTakings(own, mine);
    Disk disk;
    std::vector<Place> held;
    const auto none = [](Place) {};
    // A group of a running clean keeps a copy that neither this clean nor the running ones take.
    for (const auto& plan : before) {
        for (const CleanPlan::CategoryPlan& group : plan->categories) {
            if (group.keepers.empty() || !takesAnything(group)) continue;
            std::vector<Place> takers;
            bool everyOneTaken = true;
            for (const auto& kept : group.keepers) {
                const bool byThis = takes(mine, *kept, disk, [&](Place p) { takers.push_back(p); });
                if (!byThis && !takes(theirs, *kept, disk, none)) {
                    everyOneTaken = false;
                    break;
                }
            }
            if (everyOneTaken) held.insert(held.end(), takers.begin(), takers.end());
        }
    }
    // A group of this clean keeps a copy that the running cleans do not take.
    for (std::size_t ci = 0; ci < own.categories.size(); ++ci) {
        const CleanPlan::CategoryPlan& group = own.categories[ci];
        if (group.keepers.empty() || !takesAnything(group)) continue;
        if (std::all_of(group.keepers.begin(), group.keepers.end(),
                        [&](const auto& kept) { return takes(theirs, *kept, disk, none); }))
            for (std::size_t i = 0; i < group.items.size(); ++i)
                held.push_back(Place{ci, i});
    }
    for (const Place& p : held)
        own.categories[p.ci].items[p.i].held = true;
}

} // namespace

void RunningKeepers::start(std::int64_t moduleIndex, std::shared_ptr<CleanPlan> plan) {
    std::lock_guard guard(running().mutex);
    // A module cleans once at a time: a clean that never told its end is over by now.
    std::erase_if(running().cleans, [moduleIndex](const Entry& e) { return e.module == moduleIndex; });
    Entry entry{moduleIndex, std::move(plan), {}};
    for (const Entry& other : running().cleans)
        if (other.module != moduleIndex) entry.before.push_back(other.plan);
    running().cleans.push_back(std::move(entry));
}

void RunningKeepers::judge(CleanPlan& plan) {
    std::vector<std::shared_ptr<const CleanPlan>> before;
    {
        std::lock_guard guard(running().mutex);
        for (Entry& entry : running().cleans)
            if (entry.plan.get() == &plan) before = std::move(entry.before);
    }
    if (before.empty()) return;
    std::lock_guard guard(running().judging);
    judgeAgainst(plan, before);
}

void RunningKeepers::end(std::int64_t moduleIndex) {
    std::lock_guard guard(running().mutex);
    std::erase_if(running().cleans, [moduleIndex](const Entry& e) { return e.module == moduleIndex; });
}
