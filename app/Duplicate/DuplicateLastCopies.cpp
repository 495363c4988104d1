#include "app/Duplicate/DuplicateLastCopies.hpp"

#include "app/AppModuleService.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

// A copy removed since the scan, by another module's clean or by the user, or no longer the file
// listed, keeps nothing.
bool onDisk(const FolderInfo& copy, CleanPlan::Groups kind) {
    return kind == CleanPlan::Groups::lookalikes ? copy.isTheListedItem() : copy.isTheListedFile();
}

// Whether a clean would take the group away whole: a ticked copy on the disk, no unticked one.
bool losesEveryCopy(const Category& group, CleanPlan::Groups kind) {
    bool ticked = false;
    for (const auto& f : group.files) {
        if (f->checked == 1)
            ticked = ticked || onDisk(*f, kind);
        else if (onDisk(*f, kind))
            return false;
    }
    return ticked;
}

} // namespace

std::vector<std::size_t> DuplicateLastCopies::groupsLosingEveryCopy(const std::vector<Category>& groups,
                                                                    CleanPlan::Groups kind) {
    std::vector<std::size_t> losing;
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (losesEveryCopy(groups[i], kind)) losing.push_back(i);
    return losing;
}

void DuplicateLastCopies::keepFirstCopy(std::vector<Category>& groups, const std::vector<std::size_t>& which,
                                        CleanPlan::Groups kind) {
    // Every row of each file, by its URL: a file kept for one group is kept wherever it is listed.
    std::unordered_map<std::string, std::vector<std::pair<std::size_t, std::size_t>>> rows;
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (std::size_t r = 0; r < groups[g].files.size(); ++r)
            rows[groups[g].files[r]->url.absoluteString()].emplace_back(g, r);
    for (std::size_t i : which) {
        // A copy kept for an earlier group may already keep this one.
        if (i >= groups.size() || !losesEveryCopy(groups[i], kind)) continue;
        const auto& files = groups[i].files;
        const auto first =
            std::find_if(files.begin(), files.end(), [kind](const auto& f) { return onDisk(*f, kind); });
        if (first == files.end()) continue;
        for (const auto& [g, r] : rows[(*first)->url.absoluteString()]) {
            groups[g].files[r]->checked = 0;
            groups[g].state = AppModuleService::calculateParentState(groups[g].files);
        }
    }
}

void DuplicateLastCopies::tickEveryCopy(std::vector<Category>& groups,
                                        const std::vector<std::size_t>& which) {
    for (std::size_t i : which) {
        if (i >= groups.size()) continue;
        for (const auto& f : groups[i].files)
            f->checked = 1;
        groups[i].state = AppModuleService::calculateParentState(groups[i].files);
    }
}
