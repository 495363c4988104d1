/*
 * Fills the module overview's title, description and picture each time the view is about to
 * appear, after view() has been called.
 */
#include "app/Controller/Right/Top/Shredder/ShredderTopOverviewController.hpp"

#include "platform/appkit/ImageView.hpp"
#include "platform/appkit/TextField.hpp"

ShredderTopOverviewController::ShredderTopOverviewController() : ModuleTopOverviewController("Shredder") {}

void ShredderTopOverviewController::viewWillAppear() {
    RightTopViewController::viewWillAppear();
    view();
    updateWillApperaView(*titleLabel, *descLabel, *imageViews, controllerName);
}
