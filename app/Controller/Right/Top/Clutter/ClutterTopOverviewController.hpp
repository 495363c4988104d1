#pragma once
// The upper half of "Clutter Overview": the module overview every cleaning module shows, with the
// Clutter scan's scale: one step of 1.0 per category of the module.

#include "app/Controller/Right/Top/ModuleTopOverviewController.hpp"

class ClutterTopOverviewController : public ModuleTopOverviewController {
public:
    ClutterTopOverviewController();

    void setScanScale() override;
};
