/*
 * Sets the scan's progress scale from the number of applications found.
 */
#include "app/Controller/Right/Top/Uninstall/UninstallTopOverviewController.hpp"

#include "app/Uninstall/UninstallFolderInfo.hpp"

UninstallTopOverviewController::UninstallTopOverviewController() : ModuleTopOverviewController("Uninstall") {}

float UninstallTopOverviewController::scaleFor(std::size_t applications) {
    const float n = static_cast<float>(applications);
    // Three applications give 4/5; none gives 1/2, so the divisor is never zero.
    return (n + 1) / (n + 2);
}

void UninstallTopOverviewController::setScanScale() {
    percentScale = scaleFor(UninstallFolderInfo::getAppPaths().size());
}
