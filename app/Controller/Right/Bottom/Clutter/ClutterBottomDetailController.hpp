#pragma once
// The lower half of "Clutter Detail": the module detail bar every cleaning module shows (Back,
// Re-Scan, Clean, the total and the ticked size and count), cleaning the Clutter rows.

#include "app/Controller/Right/Bottom/ModuleBottomDetailController.hpp"

class ClutterBottomDetailController : public ModuleBottomDetailController {
public:
    ClutterBottomDetailController();

    // The Clean title and the total stay while a clean runs.
    void cleaning(Button& reScanBtn, Button& cleanBtn, TextField& totalSize) override;
};
