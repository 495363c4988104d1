/*
 * Builds the titles sent along with usage events by joining a looked-up name to a fixed suffix.
 * The module getters share one helper that reads the module table on each call, while the category
 * getter goes one level deeper into the module's own list. A position outside a table yields the
 * word "None" instead of an error, so a title always comes back.
 */
#include "app/UsageEvent.hpp"

#include "app/AppModuleService.hpp"

namespace {

// With three modules, 2 gives the third title, while 3 and -1 both give "None".
std::string moduleTitle(std::int64_t module) {
    const auto& modules = AppModuleService::appModules();
    if (module < 0 || static_cast<std::size_t>(module) >= modules.size()) return "None";
    return modules[static_cast<std::size_t>(module)].title;
}

} // namespace

std::string UsageEvent::getMenuButtonName(std::int64_t module) {
    return moduleTitle(module) + " Menu Button";
}
std::string UsageEvent::getScanButtonName(std::int64_t module) {
    return moduleTitle(module) + " Scan Button";
}
std::string UsageEvent::getReviewButtonName(std::int64_t module) {
    return moduleTitle(module) + " Review Button";
}
std::string UsageEvent::getReScanButtonName(std::int64_t module) {
    return moduleTitle(module) + " Rescan Button";
}
std::string UsageEvent::getBackButtonName(std::int64_t module) {
    return moduleTitle(module) + " Back Button";
}
std::string UsageEvent::getCleanButtonName(std::int64_t module) {
    return moduleTitle(module) + " Clean Button";
}

// The title stays "None" unless both positions are valid, so a bad module also ends as "None
// Category Button".
std::string UsageEvent::getCategoryScanButtonName(std::int64_t module, std::int64_t cateIndex) {
    const auto& modules = AppModuleService::appModules();
    std::string title = "None";
    if (module >= 0 && static_cast<std::size_t>(module) < modules.size()) {
        const auto& categories = modules[static_cast<std::size_t>(module)].categories;
        // The list is tested first because the size check dereferences it.
        if (categories && cateIndex >= 0 && static_cast<std::size_t>(cateIndex) < categories->size())
            title = (*categories)[static_cast<std::size_t>(cateIndex)].title;
    }
    return title + " Category Button";
}

std::string UsageEvent::getChangePathButtonName(std::int64_t module) {
    return moduleTitle(module) + " ChangePath Button";
}

std::string UsageEvent::getLanguageButtonName(const std::string& language) {
    return language + " ChangePath Button";
}

std::string UsageEvent::getSearchButtonName(std::int64_t module) {
    return moduleTitle(module) + " search Button";
}
