/*
 * Names the module for the shared overview and keeps its scale.
 */
#include "app/Controller/Right/Top/LargeAndOldFile/LargeAndOldFileTopOverviewController.hpp"

LargeAndOldFileTopOverviewController::LargeAndOldFileTopOverviewController()
    : ModuleTopOverviewController("LargeAndOld File") {}
