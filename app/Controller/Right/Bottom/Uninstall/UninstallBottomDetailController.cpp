#include "app/Controller/Right/Bottom/Uninstall/UninstallBottomDetailController.hpp"

#include "app/Uninstall/UninstallService.hpp"

UninstallBottomDetailController::UninstallBottomDetailController()
    : ModuleBottomDetailController("Uninstall", UninstallService::cleanModule) {}

void UninstallBottomDetailController::done(std::int64_t size, std::int64_t number) {
    // Before the labels and the lists are drawn again, so none of them shows an emptied application.
    updateDeleteAfterCategory(moduleIndex, 0);
    ModuleBottomDetailController::done(size, number);
}

void UninstallBottomDetailController::cleaning(Button& reScanBtn, Button& cleanBtn, TextField&) {
    cleaningKeepingTexts(reScanBtn, cleanBtn);
}
