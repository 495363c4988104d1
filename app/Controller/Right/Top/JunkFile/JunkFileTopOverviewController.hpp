#pragma once
// The upper half of "Junk File Overview": the module overview every cleaning module shows, with
// the Junk File scan's scale: one step of 1.0 per category of the module.

#include "app/Controller/Right/Top/ModuleTopOverviewController.hpp"

class JunkFileTopOverviewController : public ModuleTopOverviewController {
public:
    JunkFileTopOverviewController();

    void setScanScale() override;
};
