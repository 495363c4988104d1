#pragma once
// The lower half of "Extensions Detail": Back, and Re-Scan, which goes back to the overview and
// scans again. Nothing here is cleaned, so the bar has no clean button and no size labels.

#include "app/Controller/Right/Bottom/ModuleBottomDetailController.hpp"

class ExtensionsBottomDetailController : public ModuleBottomDetailController {
public:
    ExtensionsBottomDetailController();

    QPointer<Button> rescanBtn;

    void viewDidLoad() override;
    void viewWillAppear() override;
    void updateLabels() override;
    void updateSizeView() override;
    void updateSelectItemNumberAndSize() override;

protected:
    void loadView() override;
};
