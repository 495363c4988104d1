#pragma once
// The lower half of "Extensions Overview": Scan, Scanning and Review over the Extensions scan,
// and the move to the detail pair when the scan ends while the module is shown.

#include "app/Controller/Right/Bottom/ModuleBottomOverviewController.hpp"

class ExtensionsTopOverviewController;

class ExtensionsBottomOverViewController : public ModuleBottomOverviewController {
public:
    ExtensionsBottomOverViewController();

    // The upper half of the pair; none outside the frame.
    ExtensionsTopOverviewController* getExtensionOverViewController();
};
