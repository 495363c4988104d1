#pragma once
// The lower half of "Privacy Overview": the module overview every scanning module shows, running
// the browser-store scan, which neither starts nor opens the detail while a browser runs.

#include "app/Controller/Right/Bottom/ModuleBottomOverviewController.hpp"

class PrivacyBottomOverViewController : public ModuleBottomOverviewController {
public:
    PrivacyBottomOverViewController();

    void scan(Button& sender) override;
    using ModuleBottomOverviewController::scan;
    bool closeBowser();
};
