#include "app/Controller/Right/Top/Clutter/ClutterTopOverviewController.hpp"

#include "app/AppModuleService.hpp"
#include "app/Clutter/ApplicationJunkService.hpp"

#include <algorithm>

namespace {
// Each finder reports 1.0 for its category, found or not, so their number is the whole scan.
float clutterScale(const std::vector<Module>& modules) {
    if (static_cast<std::size_t>(ApplicationJunkService::moduleIndex) >= modules.size()) return 1;
    const auto& categories = modules[ApplicationJunkService::moduleIndex].categories;
    return categories ? std::max<float>(1, static_cast<float>(categories->size())) : 1;
}
} // namespace

ClutterTopOverviewController::ClutterTopOverviewController() : ModuleTopOverviewController("Clutter") {
    percentScale = clutterScale(modules);
}

void ClutterTopOverviewController::setScanScale() {
    percentScale = clutterScale(AppModuleService::appModules());
}
