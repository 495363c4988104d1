#pragma once
// The upper half of "Extensions Overview": the module overview every cleaning module shows, with
// the Extensions scan's scale: the number of categories listed over five.

#include "app/Controller/Right/Top/ModuleTopOverviewController.hpp"

class ExtensionsTopOverviewController : public ModuleTopOverviewController {
public:
    ExtensionsTopOverviewController();

    void setScanScale() override;
};
