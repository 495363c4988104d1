#pragma once
// The lower half of "Clutter Overview": the module overview every scanning module shows (Scan,
// Scanning, Review and the line showing what the scan is looking at), running the Clutter scan.

#include "app/Controller/Right/Bottom/ModuleBottomOverviewController.hpp"

class ClutterBottomOverViewController : public ModuleBottomOverviewController {
public:
    ClutterBottomOverViewController();
};
