#pragma once
// The lower half of "Uninstall Detail": Back, Re-Scan and Clean with the module's total and the
// ticked size and count, removing the ticked applications and leftovers together (bundles owned
// by root through Warden). A clean that leaves items says so and counts only what went; an
// application with nothing left leaves the list.

#include "app/Controller/Right/Bottom/ModuleBottomDetailController.hpp"

class UninstallBottomDetailController : public ModuleBottomDetailController {
public:
    UninstallBottomDetailController();

    // The Clean title and the total stay while a clean runs.
    void cleaning(Button& reScanBtn, Button& cleanBtn, TextField& totalSize) override;

    void done(std::int64_t size, std::int64_t number) override;
    using ModuleBottomDetailController::done;
};
