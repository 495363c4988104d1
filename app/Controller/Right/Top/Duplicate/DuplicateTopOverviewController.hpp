#pragma once
// The upper half of "Duplicate Overview": the overview with the button that chooses the folder the
// duplicate scan lists. For a folder of n entries the listing's steps add up to (n + 1) / (n + 2)
// and the hashing's as much again, and the first step is 1 / (n + 2): the scale is taken from that
// step, so the label reads 50% when the hashing starts, moves with it and ends at 100%.

#include "app/Controller/Right/Top/FolderScanTopOverviewController.hpp"

class DuplicateTopOverviewController : public FolderScanTopOverviewController {
public:
    DuplicateTopOverviewController();

    void setScanScale() override;
    void percentChangeInScan(float percent, TextField& percentLabel, std::int64_t moduleIndex) override;

private:
    bool scaleFromFirstStep_ = true;
};
