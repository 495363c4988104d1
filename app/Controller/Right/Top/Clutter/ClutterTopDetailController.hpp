#pragma once
// The upper half of "Clutter Detail": the module detail every cleaning module shows over the
// Clutter categories (mail attachments, device backups, applications with their unused
// localisations as children). Its bottom half is ClutterBottomDetailController.

#include "app/Controller/Right/Top/ModuleTopDetailController.hpp"

class ClutterTopDetailController : public ModuleTopDetailController {
public:
    ClutterTopDetailController();
};
