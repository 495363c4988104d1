#include "app/Controller/Right/Bottom/JunkFile/JunkFileBottomDetailController.hpp"

#include "app/JunkFileService.hpp"

JunkFileBottomDetailController::JunkFileBottomDetailController()
    : ModuleBottomDetailController("Junk File", JunkFileService::cleanJunkFile) {}
