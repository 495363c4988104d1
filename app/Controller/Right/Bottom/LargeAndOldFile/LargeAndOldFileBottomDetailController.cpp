/*
 * Supplies the shared detail bar with this module's name, clean function and own count of the
 * ticked files.
 */
#include "app/Controller/Right/Bottom/LargeAndOldFile/LargeAndOldFileBottomDetailController.hpp"

#include "app/LargeAndOldFile/LargeAndOldFileService.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/TextField.hpp"

LargeAndOldFileBottomDetailController::LargeAndOldFileBottomDetailController()
    : ModuleBottomDetailController("LargeAndOld File", LargeAndOldFileService::cleanModule) {}

void LargeAndOldFileBottomDetailController::updateSelectItemNumberAndSize() {
    view();
    // The service does its own sum in place of the shared one, which goes by module index.
    const auto [bytes, count] = LargeAndOldFileService::calculateSizeAndNumber();
    showSelectItemNumberAndSize(bytes, count, *selectItemNumberAndSizeLabel);
}

void LargeAndOldFileBottomDetailController::cleaning(Button& reScanBtn, Button& cleanBtn, TextField&) {
    cleaningKeepingTexts(reScanBtn, cleanBtn);
}
