#include "app/Controller/Right/Bottom/Uninstall/UninstallBottomDetailController.hpp"

#include "app/UninstallService.hpp"

UninstallBottomDetailController::UninstallBottomDetailController()
    : ModuleBottomDetailController("Uninstall", UninstallService::cleanModule) {}
