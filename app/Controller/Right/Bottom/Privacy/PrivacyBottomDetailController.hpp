#pragma once
// The lower half of "Privacy Detail": the module detail bar every cleaning module shows, erasing
// the ticked records of the three browsers; neither the clean nor Re-Scan starts while a browser
// runs.

#include "app/Controller/Right/Bottom/ModuleBottomDetailController.hpp"

class PrivacyBottomDetailController : public ModuleBottomDetailController {
public:
    PrivacyBottomDetailController();

    void reScanAction(Button& sender) override;
    bool closeBowser();
    // The confirmation says how many of the user's downloaded files the clean removes.
    bool cleanModule(std::int64_t moduleIndex) override;

protected:
    bool mayClean() override;
};
