#pragma once
// The lower half of "LargeAndOld File Overview": the module overview every scanning module shows
// (Scan, Scanning, Review and the line showing what the scan is looking at), running the walk of
// the home folder for large and old files.

#include "app/Controller/Right/Bottom/ModuleBottomOverviewController.hpp"

class LargeAndOldFileTopOverviewController;

class LargeAndOldFileBottomOverViewController : public ModuleBottomOverviewController {
public:
    LargeAndOldFileBottomOverViewController();

    virtual LargeAndOldFileTopOverviewController* getLargeAndOldFileOverViewController();
};
