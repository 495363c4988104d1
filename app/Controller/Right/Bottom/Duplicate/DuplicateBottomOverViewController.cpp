/*
 * Hands the shared overview the duplicate scan and narrows its upper half to the duplicate type,
 * giving null when that half is absent or of another kind.
 */
#include "app/Controller/Right/Bottom/Duplicate/DuplicateBottomOverViewController.hpp"

#include "app/Controller/Right/Top/Duplicate/DuplicateTopOverviewController.hpp"
#include "app/Duplicate/DuplicateService.hpp"

DuplicateBottomOverViewController::DuplicateBottomOverViewController()
    : ModuleBottomOverviewController("Duplicate", DuplicateService::scan) {}

DuplicateTopOverviewController* DuplicateBottomOverViewController::getDuplicateOverViewController() {
    return dynamic_cast<DuplicateTopOverviewController*>(topOverview());
}
