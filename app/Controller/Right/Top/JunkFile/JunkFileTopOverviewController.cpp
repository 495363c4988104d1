#include "app/Controller/Right/Top/JunkFile/JunkFileTopOverviewController.hpp"

#include "app/AppModuleService.hpp"
#include "app/JunkFile/JunkFileService.hpp"

#include <algorithm>

namespace {
// A finished scan reports 1.0 for each category, so their number is the whole scan.
float junkScale(const std::vector<Module>& modules) {
    if (static_cast<std::size_t>(JunkFileService::moduleIndex) >= modules.size()) return 1;
    const auto& categories = modules[JunkFileService::moduleIndex].categories;
    return categories ? std::max<float>(1, static_cast<float>(categories->size())) : 1;
}
} // namespace

JunkFileTopOverviewController::JunkFileTopOverviewController() : ModuleTopOverviewController("Junk File") {
    // The number of categories is fixed by the module table; a scan replaces them one for one.
    percentScale = junkScale(modules);
}

void JunkFileTopOverviewController::setScanScale() {
    percentScale = junkScale(AppModuleService::appModules());
}
