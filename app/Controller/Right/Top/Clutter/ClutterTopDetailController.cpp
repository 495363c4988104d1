/*
 * Picks the shared detail screen's parts, with an outline as list.
 */
#include "app/Controller/Right/Top/Clutter/ClutterTopDetailController.hpp"

ClutterTopDetailController::ClutterTopDetailController()
    : ModuleTopDetailController("Clutter", Parts{true, true, true, Parts::List::outline}) {}
