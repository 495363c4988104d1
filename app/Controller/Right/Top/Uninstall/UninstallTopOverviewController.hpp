#pragma once
// The upper half of "Uninstall Overview": the module overview every cleaning module shows. A scan
// of n applications sends n + 1 steps of 1/(n + 2), so that sum is the whole scan.

#include "app/Controller/Right/Top/ModuleTopOverviewController.hpp"

class UninstallTopOverviewController : public ModuleTopOverviewController {
public:
    UninstallTopOverviewController();

    void setScanScale() override;

    // What the steps of a scan of that many applications add up to.
    static float scaleFor(std::size_t applications);
};
