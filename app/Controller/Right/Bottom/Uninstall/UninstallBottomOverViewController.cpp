/*
 * Runs the shared module overview with the uninstall scan. A progress text that equals one of the
 * two stage texts is translated before the base class shows it; other texts pass through
 * unchanged.
 */
#include "app/Controller/Right/Bottom/Uninstall/UninstallBottomOverViewController.hpp"

#include "app/Controller/Left/LeftTableViewController.hpp"
#include "app/Uninstall/UninstallService.hpp"

UninstallBottomOverViewController::UninstallBottomOverViewController()
    : ModuleBottomOverviewController("Uninstall", UninstallService::scan) {}

void UninstallBottomOverViewController::progress(const std::string& text, std::int64_t size) {
    if (text == UninstallService::analyzingText || text == UninstallService::organizeText)
        ModuleBottomOverviewController::progress(LeftTableViewController::localizedString(text), size);
    else
        ModuleBottomOverviewController::progress(text, size);
}
