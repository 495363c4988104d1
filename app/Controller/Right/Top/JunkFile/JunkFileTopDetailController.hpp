#pragma once
// The upper half of "Junk File Detail": the module detail every cleaning module shows, with all
// its parts (sort pop-up, search field and edge lines, search and sort over the outline), over
// the Junk File categories. Its bottom half is JunkFileBottomDetailController.

#include "app/Controller/Right/Top/ModuleTopDetailController.hpp"

class JunkFileTopDetailController : public ModuleTopDetailController {
public:
    JunkFileTopDetailController();
};
