#pragma once
// The upper half of "Clutter Detail": the three Clutter categories (mail attachments, device
// backups, applications with their unused localisations as children) in the table, and the
// chosen category's items in the outline, which the search field filters by name and the sort
// pop-up orders. Its bottom half is ClutterBottomDetailController.

#include "app/Controller/Right/Top/ModuleTopDetailController.hpp"

class ClutterTopDetailController : public ModuleTopDetailController {
public:
    ClutterTopDetailController();
};
