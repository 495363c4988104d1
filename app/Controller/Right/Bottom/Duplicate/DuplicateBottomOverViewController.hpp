#pragma once
// The lower half of "Duplicate Overview": the module overview every scanning module shows (Scan,
// Scanning, Review and the line showing what the scan is looking at), running the duplicate scan.

#include "app/Controller/Right/Bottom/ModuleBottomOverviewController.hpp"

class DuplicateTopOverviewController;

class DuplicateBottomOverViewController : public ModuleBottomOverviewController {
public:
    DuplicateBottomOverViewController();

    virtual DuplicateTopOverviewController* getDuplicateOverViewController();
};
