#pragma once
// The lower half of "LargeAndOld File Detail": the module detail bar (Back, Re-Scan, Clean, the
// total and the ticked size and count), cleaning the ticked large and old files. A file listed in
// a size and in an age category counts once in both labels. While a clean runs the bar keeps its
// texts and Re-Scan and Clean are disabled; the share done and the number of items removed show in
// the slim bar under the labels, as in every module's bar, until the clean ends.

#include "app/Controller/Right/Bottom/ModuleBottomDetailController.hpp"

class LargeAndOldFileBottomDetailController : public ModuleBottomDetailController {
public:
    LargeAndOldFileBottomDetailController();

    void updateSelectItemNumberAndSize() override;
    void cleaning(Button& reScanBtn, Button& cleanBtn, TextField& totalSize) override;
};
