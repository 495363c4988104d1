#include "app/Controller/Right/Top/Clutter/ClutterTopDetailController.hpp"

ClutterTopDetailController::ClutterTopDetailController()
    : ModuleTopDetailController("Clutter", Parts::listsOnly()) {}
