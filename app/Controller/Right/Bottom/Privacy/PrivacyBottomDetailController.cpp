#include "app/Controller/Right/Bottom/Privacy/PrivacyBottomDetailController.hpp"

#include "app/Controller/Right/Bottom/RunningBrowserCheck.hpp"
#include "app/PrivacyService.hpp"
#include "app/UsageEvent.hpp"
#include "app/UsageReporter.hpp"

PrivacyBottomDetailController::PrivacyBottomDetailController()
    : ModuleBottomDetailController("Privacy", PrivacyService::cleanModule) {}

void PrivacyBottomDetailController::reScanAction(Button& sender) {
    if (!closeBowser()) {
        UsageReporter::logEvent(UsageEvent::rescanButton, UsageEvent::getReScanButtonName(moduleIndex));
        return;
    }
    ModuleBottomDetailController::reScanAction(sender);
}

bool PrivacyBottomDetailController::mayClean() {
    return closeBowser();
}

bool PrivacyBottomDetailController::closeBowser() {
    return RunningBrowserCheck::closeBowser();
}
