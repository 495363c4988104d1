#include "app/Duplicate/DuplicateLastCopies.hpp"

#include "app/AppModuleService.hpp"
#include "platform/foundation/FileManager.hpp"

#include <algorithm>

namespace {

// A copy removed since the scan, by another module's clean or by the user, keeps nothing.
bool onDisk(const FolderInfo& copy) {
    return FileManager::defaultManager().itemExists(copy.url.path());
}

} // namespace

std::vector<std::size_t> DuplicateLastCopies::groupsLosingEveryCopy(const std::vector<Category>& groups) {
    std::vector<std::size_t> losing;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const auto& files = groups[i].files;
        bool ticked = false;
        bool kept = false;
        for (const auto& f : files) {
            if (f->checked == 1) {
                ticked = ticked || onDisk(*f);
            } else if (!kept && onDisk(*f)) {
                kept = true;
                break;
            }
        }
        if (ticked && !kept) losing.push_back(i);
    }
    return losing;
}

void DuplicateLastCopies::keepFirstCopy(std::vector<Category>& groups,
                                        const std::vector<std::size_t>& which) {
    for (std::size_t i : which) {
        if (i >= groups.size()) continue;
        const auto& files = groups[i].files;
        const auto first = std::find_if(files.begin(), files.end(), [](const auto& f) { return onDisk(*f); });
        if (first == files.end()) continue;
        (*first)->checked = 0;
        groups[i].state = AppModuleService::calculateParentState(files);
    }
}
