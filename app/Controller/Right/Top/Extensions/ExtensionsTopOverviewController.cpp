/*
 * Sets what the scan's percent steps are measured against for the Extensions module, first from
 * the modules held at construction and again from the service's table whenever setScanScale is
 * called.
 */
#include "app/Controller/Right/Top/Extensions/ExtensionsTopOverviewController.hpp"

#include "app/AppModuleService.hpp"
#include "app/Extensions/ExtensionService.hpp"

namespace {
float extensionsScale(const std::vector<Module>& modules) {
    if (static_cast<std::size_t>(ExtensionService::moduleIndex) >= modules.size()) return 1;
    const auto& categories = modules[ExtensionService::moduleIndex].categories;
    const float total = categories ? ExtensionService::percentTotal(categories->size()) : 0;
    // Without categories the total is 0, so 1 stands in and the scale stays positive.
    return total > 0 ? total : 1;
}
} // namespace

ExtensionsTopOverviewController::ExtensionsTopOverviewController()
    : ModuleTopOverviewController("Extensions") {
    percentScale = extensionsScale(modules);
}

void ExtensionsTopOverviewController::setScanScale() {
    percentScale = extensionsScale(AppModuleService::appModules());
}
