/*
 * Hands the shared overview the Junk File scan and narrows its upper half to the Junk File type,
 * or null when the cast does not fit.
 */
#include "app/Controller/Right/Bottom/JunkFile/JunkFileBottomOverViewController.hpp"

#include "app/Controller/Right/Top/JunkFile/JunkFileTopOverviewController.hpp"
#include "app/JunkFile/JunkFileService.hpp"

JunkFileBottomOverViewController::JunkFileBottomOverViewController()
    : ModuleBottomOverviewController("Junk File", JunkFileService::scan) {}

JunkFileTopOverviewController* JunkFileBottomOverViewController::getJunkFileOverViewController() {
    return dynamic_cast<JunkFileTopOverviewController*>(topOverview());
}
