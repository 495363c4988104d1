#pragma once
// The lower half of "Junk File Overview": the module overview every scanning module shows (Scan,
// Scanning, Review and the line showing what the scan is looking at), running the Junk File scan.

#include "app/Controller/Right/Bottom/ModuleBottomOverviewController.hpp"

class JunkFileTopOverviewController;

class JunkFileBottomOverViewController : public ModuleBottomOverviewController {
public:
    JunkFileBottomOverViewController();

    virtual JunkFileTopOverviewController* getJunkFileOverViewController();
};
