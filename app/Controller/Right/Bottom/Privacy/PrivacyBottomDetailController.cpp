/*
 * Fits the shared detail bar to browser data: PrivacyService::cleanModule does the clean, and
 * closeBowser() is asked before both a clean and a Re-Scan. The confirmation also changes when
 * downloaded files are ticked.
 */
#include "app/Controller/Right/Bottom/Privacy/PrivacyBottomDetailController.hpp"

#include "app/Controller/Right/Bottom/RunningBrowserCheck.hpp"
#include "app/Privacy/PrivacyService.hpp"
#include "app/UsageEvent.hpp"
#include "app/UsageReporter.hpp"
#include "app/View/UIUtil.hpp"

PrivacyBottomDetailController::PrivacyBottomDetailController()
    : ModuleBottomDetailController("Privacy", PrivacyService::cleanModule) {}

// When the check answers false the click is still logged here, and the base action does not run.
void PrivacyBottomDetailController::reScanAction(Button& sender) {
    if (!closeBowser()) {
        UsageReporter::logEvent(UsageEvent::rescanButton, UsageEvent::getReScanButtonName(moduleIndex));
        return;
    }
    ModuleBottomDetailController::reScanAction(sender);
}

// With no downloaded file ticked the usual question is asked; otherwise a second paragraph gives
// their number, so 3 files are named as 3 before the user agrees.
bool PrivacyBottomDetailController::cleanModule(std::int64_t index) {
    const std::int64_t files = PrivacyService::tickedDownloadedFiles();
    if (files == 0) return ModuleBottomDetailController::cleanModule(index);
    const std::string also =
        UIUtil::countedString(files, "This also deletes 1 downloaded file from your disk.",
                              "This also deletes %@ downloaded files from your disk.");
    return UIUtil::dialogOKCancel(UIUtil::localizedString("Confirmation"),
                                  UIUtil::localizedString("Are you sure to delete selected files?") + "\n\n" +
                                      also);
}

bool PrivacyBottomDetailController::mayClean() {
    return closeBowser();
}

bool PrivacyBottomDetailController::closeBowser() {
    return RunningBrowserCheck::closeBowser();
}
