#pragma once
// The upper half of "LargeAndOld File Overview": the module overview every cleaning module shows.
// The home-folder walk's percent steps add up to 1.0 for the whole scan, the base's scale.

#include "app/Controller/Right/Top/ModuleTopOverviewController.hpp"

class LargeAndOldFileTopOverviewController : public ModuleTopOverviewController {
public:
    LargeAndOldFileTopOverviewController();
};
