/*
 * Gives the shared overview the privacy scan and asks the browser check before the button's
 * action, so a false answer stops Review as well as Scan.
 */
#include "app/Controller/Right/Bottom/Privacy/PrivacyBottomOverViewController.hpp"

#include "app/Controller/Right/Bottom/RunningBrowserCheck.hpp"
#include "app/Privacy/PrivacyService.hpp"

PrivacyBottomOverViewController::PrivacyBottomOverViewController()
    : ModuleBottomOverviewController("Privacy", PrivacyService::scan) {}

void PrivacyBottomOverViewController::scan(Button& sender) {
    if (!closeBowser()) return;
    ModuleBottomOverviewController::scan(sender);
}

bool PrivacyBottomOverViewController::closeBowser() {
    return RunningBrowserCheck::closeBowser();
}
