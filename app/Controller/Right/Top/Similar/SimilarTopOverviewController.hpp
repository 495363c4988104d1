#pragma once
// The upper half of "Similar Overview": the overview with the button that picks the folder the
// similar-image scan walks, and the scan's scale ((n+1)/(n+2) for n entries in the scan folder).

#include "app/Controller/Right/Top/FolderScanTopOverviewController.hpp"

class SimilarTopOverviewController : public FolderScanTopOverviewController {
public:
    SimilarTopOverviewController();

    void setScanScale() override;
};
