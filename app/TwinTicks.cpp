#include "app/TwinTicks.hpp"

#include "app/AppModuleService.hpp"
#include "app/Category.hpp"
#include "app/FolderInfo.hpp"
#include "platform/dispatch/DispatchQueue.hpp"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// One click's ticks for the twins. The search runs once, on whichever thread comes first: the
// global queue's or the main thread's when a clean lands the ticks before the queue got to them.
struct Tick {
    std::int64_t moduleIndex = 0;
    std::int64_t categoryRow = 0;
    std::set<std::string> urls;
    std::function<std::int64_t()> state;
    std::function<void()> landed;

    std::mutex searching;  // held while the twins are looked for
    bool searched = false; // under searching
    std::vector<Category> snapshot;
    std::vector<std::pair<std::size_t, std::shared_ptr<FolderInfo>>> twins;

    void search() {
        std::lock_guard guard(searching);
        if (searched) return;
        for (std::size_t c = 0; c < snapshot.size(); ++c) {
            if (static_cast<std::int64_t>(c) == categoryRow) continue;
            for (const auto& file : snapshot[c].files)
                if (urls.count(file->url.absoluteString())) twins.emplace_back(c, file);
        }
        // The copy of the list goes here, off the main queue when it can.
        snapshot.clear();
        searched = true;
    }

    bool isSearched() {
        std::lock_guard guard(searching);
        return searched;
    }

    // Main queue.
    void land() {
        auto* categories = AppModuleService::categoriesOf(moduleIndex);
        const std::int64_t given = state();
        std::set<std::size_t> touched;
        for (const auto& [c, file] : twins) {
            // A new scan or a clean may have replaced the rows since: only the node found is
            // ticked, and only while it is still in that place.
            if (!categories || c >= categories->size()) continue;
            const auto& files = (*categories)[c].files;
            const auto at = file->findex;
            if (at < 0 || static_cast<std::size_t>(at) >= files.size()) continue;
            if (files[static_cast<std::size_t>(at)] != file) continue;
            file->checked = given;
            touched.insert(c);
        }
        // What updateState does for each file, with each category's mark recomputed once.
        for (std::size_t c : touched)
            (*categories)[c].state = AppModuleService::calculateParentState((*categories)[c].files);
        if (landed) landed();
    }
};

// The ticks given and not landed yet, per module, in the order given; main thread only.
std::map<std::int64_t, std::deque<std::shared_ptr<Tick>>>& waiting() {
    static std::map<std::int64_t, std::deque<std::shared_ptr<Tick>>> ticks;
    return ticks;
}

// Lands the module's ticks from the first one on, while they are searched; with `all`, searching
// here what is not.
void landFromFront(std::int64_t moduleIndex, bool all) {
    auto it = waiting().find(moduleIndex);
    while (it != waiting().end() && !it->second.empty()) {
        const std::shared_ptr<Tick> tick = it->second.front();
        if (all)
            tick->search();
        else if (!tick->isSearched())
            return;
        it->second.pop_front();
        // Landing redraws, which may tick again: the list is looked up anew.
        tick->land();
        it = waiting().find(moduleIndex);
    }
    if (it != waiting().end() && it->second.empty()) waiting().erase(it);
}

} // namespace

void TwinTicks::tickLater(std::int64_t moduleIndex, std::int64_t categoryRow, std::set<std::string> urls,
                          std::function<std::int64_t()> state, std::function<void()> landed) {
    auto tick = std::make_shared<Tick>();
    tick->moduleIndex = moduleIndex;
    tick->categoryRow = categoryRow;
    tick->urls = std::move(urls);
    tick->state = std::move(state);
    tick->landed = std::move(landed);
    if (const auto* categories = AppModuleService::categoriesOf(moduleIndex)) tick->snapshot = *categories;
    waiting()[moduleIndex].push_back(tick);
    DispatchQueue::global().async([tick] {
        tick->search();
        DispatchQueue::main().async([moduleIndex = tick->moduleIndex] { landFromFront(moduleIndex, false); });
    });
}

void TwinTicks::landAll(std::int64_t moduleIndex) {
    landFromFront(moduleIndex, true);
}
