#pragma once
// The lower half of "Similar Overview": the module overview every scanning module shows (Scan,
// Scanning, Review and the line showing what the scan is looking at), running the similar-image
// scan.

#include "app/Controller/Right/Bottom/ModuleBottomOverviewController.hpp"

class SimilarTopOverviewController;

class SimilarBottomOverViewController : public ModuleBottomOverviewController {
public:
    SimilarBottomOverViewController();

    SimilarTopOverviewController* getSimilarOverViewController();
};
