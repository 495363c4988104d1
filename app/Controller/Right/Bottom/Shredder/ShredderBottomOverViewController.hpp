#pragma once
// The lower half of "Shredder Overview": one button, "Select Files", that brings in the detail
// pair where the user builds the list. Nothing is scanned.

#include "app/Controller/Right/Bottom/ModuleBottomOverviewController.hpp"

class ShredderBottomOverViewController : public ModuleBottomOverviewController {
public:
    ShredderBottomOverViewController();

    void viewDidLoad() override;
    void viewWillAppear() override;
};
