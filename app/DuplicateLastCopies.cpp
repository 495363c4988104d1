/*
 * Finds the groups whose files are all ticked, and unticks the first file of chosen groups. The
 * indices are positions in the list, so they hold only while its order stands.
 */
#include "app/DuplicateLastCopies.hpp"

#include "app/AppModuleService.hpp"

#include <algorithm>

std::vector<std::size_t> DuplicateLastCopies::groupsLosingEveryCopy(const std::vector<Category>& groups) {
    std::vector<std::size_t> losing;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const auto& files = groups[i].files;
        const bool ticked =
            std::any_of(files.begin(), files.end(), [](const auto& f) { return f->checked == 1; });
        const bool kept =
            std::any_of(files.begin(), files.end(), [](const auto& f) { return f->checked != 1; });
        // Ticks of 1, 1 list the group; 1, 0 do not, nor does an empty group, where both tests are
        // false.
        if (ticked && !kept) losing.push_back(i);
    }
    return losing;
}

void DuplicateLastCopies::keepFirstCopy(std::vector<Category>& groups,
                                        const std::vector<std::size_t>& which) {
    for (std::size_t i : which) {
        if (i >= groups.size() || groups[i].files.empty()) continue;
        groups[i].files.front()->checked = 0;
        // Follows the untick, since the state is worked out from the files.
        groups[i].state = AppModuleService::calculateParentState(groups[i].files);
    }
}
