#pragma once
// The upper half of "Shredder Overview": the module's title, description and picture. The
// Shredder has no scan, so the overview always has this one look.

#include "app/Controller/Right/Top/ModuleTopOverviewController.hpp"

class ShredderTopOverviewController : public ModuleTopOverviewController {
public:
    ShredderTopOverviewController();

    void viewWillAppear() override;
};
