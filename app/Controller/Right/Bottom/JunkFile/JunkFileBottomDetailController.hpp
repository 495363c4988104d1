#pragma once
// The lower half of "Junk File Detail": the module detail bar every cleaning module shows (Back,
// Re-Scan, Clean, the total and the ticked size and count), cleaning the Junk File rows.

#include "app/Controller/Right/Bottom/ModuleBottomDetailController.hpp"

class JunkFileBottomDetailController : public ModuleBottomDetailController {
public:
    JunkFileBottomDetailController();
};
