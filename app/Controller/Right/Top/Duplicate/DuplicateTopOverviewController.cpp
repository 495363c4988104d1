#include "app/Controller/Right/Top/Duplicate/DuplicateTopOverviewController.hpp"

#include "app/Duplicate/DuplicateService.hpp"

DuplicateTopOverviewController::DuplicateTopOverviewController()
    : FolderScanTopOverviewController(
          "Duplicate", {DuplicateService::moduleIndex, [] { return DuplicateService::path(); },
                        [](std::string path) { DuplicateService::setPath(std::move(path)); }}) {
    // Until a scan of its own tells it: what the steps of a large folder add up to.
    percentScale = 2;
}

void DuplicateTopOverviewController::setScanScale() {
    scaleFromFirstStep_ = true;
    percentScale = 2;
}

void DuplicateTopOverviewController::percentChangeInScan(float percent, TextField& percentLabel,
                                                         std::int64_t moduleIndex) {
    // The first step after the start is the whole total so far: 1 / (n + 2). The listing adds up
    // to (n + 1) / (n + 2), and the hashing as much again.
    if (scaleFromFirstStep_ && percent > 0 && percent <= 0.5f) {
        percentScale = 2 * (1 - percent);
        scaleFromFirstStep_ = false;
    }
    ModuleTopOverviewController::percentChangeInScan(percent, percentLabel, moduleIndex);
}
