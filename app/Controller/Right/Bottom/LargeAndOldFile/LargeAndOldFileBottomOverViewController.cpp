/*
 * Hands the shared overview this module's scan and narrows its upper half to the matching type;
 * the checked cast gives null when another kind of controller is there.
 */
#include "app/Controller/Right/Bottom/LargeAndOldFile/LargeAndOldFileBottomOverViewController.hpp"

#include "app/Controller/Right/Top/LargeAndOldFile/LargeAndOldFileTopOverviewController.hpp"
#include "app/LargeAndOldFile/LargeAndOldFileService.hpp"

LargeAndOldFileBottomOverViewController::LargeAndOldFileBottomOverViewController()
    : ModuleBottomOverviewController("LargeAndOld File", LargeAndOldFileService::scan) {}

LargeAndOldFileTopOverviewController*
LargeAndOldFileBottomOverViewController::getLargeAndOldFileOverViewController() {
    return dynamic_cast<LargeAndOldFileTopOverviewController*>(topOverview());
}
