#pragma once
// The upper half of "Uninstall Detail": the applications the scan found in the category table and
// the chosen application's bundle and leftovers in the outline. Search and sort act on the
// application list. Its bottom half is UninstallBottomDetailController.

#include "app/Controller/Right/Top/ModuleTopDetailController.hpp"

class UninstallTopDetailController : public ModuleTopDetailController {
public:
    UninstallTopDetailController();
};
