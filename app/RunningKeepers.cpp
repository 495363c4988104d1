#include "app/RunningKeepers.hpp"

#include "app/FolderInfo.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

struct Running {
    std::mutex mutex;
    // By module, the paths each group of its running clean keeps.
    std::map<std::int64_t, std::vector<std::vector<std::string>>> keepers; // under mutex
};

Running& running() {
    static Running instance;
    return instance;
}

} // namespace

void RunningKeepers::start(std::int64_t moduleIndex, CleanPlan& plan) {
    std::vector<std::vector<std::string>> own;
    std::unordered_set<std::string> taken;
    for (const CleanPlan::CategoryPlan& category : plan.categories) {
        if (!category.keepers.empty()) {
            std::vector<std::string>& group = own.emplace_back();
            for (const auto& keeper : category.keepers)
                group.push_back(keeper->url.path());
        }
        for (const CleanPlan::Item& item : category.items)
            if (!item.held) taken.insert(item.node->url.path());
    }
    std::lock_guard guard(running().mutex);
    std::unordered_set<std::string> held;
    for (const auto& [module, groups] : running().keepers) {
        if (module == moduleIndex || taken.empty()) continue;
        for (const std::vector<std::string>& group : groups)
            if (std::all_of(group.begin(), group.end(), [&](const std::string& p) { return taken.count(p); }))
                held.insert(group.begin(), group.end());
    }
    if (!held.empty())
        for (CleanPlan::CategoryPlan& category : plan.categories)
            for (CleanPlan::Item& item : category.items)
                if (held.count(item.node->url.path())) item.held = true;
    if (!own.empty()) running().keepers[moduleIndex] = std::move(own);
}

void RunningKeepers::end(std::int64_t moduleIndex) {
    std::lock_guard guard(running().mutex);
    running().keepers.erase(moduleIndex);
}
