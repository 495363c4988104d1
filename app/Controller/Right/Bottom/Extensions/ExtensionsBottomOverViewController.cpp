/*
 * Hands the shared overview the Extensions scan and narrows its upper half to the Extensions type;
 * the checked cast gives null for another kind of controller.
 */
#include "app/Controller/Right/Bottom/Extensions/ExtensionsBottomOverViewController.hpp"

#include "app/Controller/Right/Top/Extensions/ExtensionsTopOverviewController.hpp"
#include "app/Extensions/ExtensionService.hpp"

ExtensionsBottomOverViewController::ExtensionsBottomOverViewController()
    : ModuleBottomOverviewController("Extensions", ExtensionService::scan) {}

ExtensionsTopOverviewController* ExtensionsBottomOverViewController::getExtensionOverViewController() {
    return dynamic_cast<ExtensionsTopOverviewController*>(topOverview());
}
