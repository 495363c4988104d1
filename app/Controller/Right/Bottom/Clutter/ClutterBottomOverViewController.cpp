/*
 * Hands the shared overview the Clutter name and the scan function it runs.
 */
#include "app/Controller/Right/Bottom/Clutter/ClutterBottomOverViewController.hpp"

#include "app/Clutter/ApplicationJunkService.hpp"

ClutterBottomOverViewController::ClutterBottomOverViewController()
    : ModuleBottomOverviewController("Clutter", ApplicationJunkService::scan) {}
