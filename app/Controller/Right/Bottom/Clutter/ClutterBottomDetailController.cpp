#include "app/Controller/Right/Bottom/Clutter/ClutterBottomDetailController.hpp"

#include "app/ApplicationJunkService.hpp"

ClutterBottomDetailController::ClutterBottomDetailController()
    : ModuleBottomDetailController("Clutter", ApplicationJunkService::cleanModule) {}
