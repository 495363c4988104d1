/*
 * Hands the shared detail bar the Junk File name and its clean function.
 */
#include "app/Controller/Right/Bottom/JunkFile/JunkFileBottomDetailController.hpp"

#include "app/JunkFile/JunkFileService.hpp"

JunkFileBottomDetailController::JunkFileBottomDetailController()
    : ModuleBottomDetailController("Junk File", JunkFileService::cleanJunkFile) {}
