/*
 * Supplies the shared detail bar with the Clutter name and clean function; the total label handed
 * to cleaning() is left untouched.
 */
#include "app/Controller/Right/Bottom/Clutter/ClutterBottomDetailController.hpp"

#include "app/Clutter/ApplicationJunkService.hpp"

ClutterBottomDetailController::ClutterBottomDetailController()
    : ModuleBottomDetailController("Clutter", ApplicationJunkService::cleanModule) {}

void ClutterBottomDetailController::cleaning(Button& reScanBtn, Button& cleanBtn, TextField&) {
    cleaningKeepingTexts(reScanBtn, cleanBtn);
}
