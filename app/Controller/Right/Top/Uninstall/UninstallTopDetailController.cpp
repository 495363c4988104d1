/*
 * Passes its module's name and pane parts to the base class, which supplies the behaviour.
 */
#include "app/Controller/Right/Top/Uninstall/UninstallTopDetailController.hpp"

UninstallTopDetailController::UninstallTopDetailController()
    : ModuleTopDetailController("Uninstall", Parts{true, true, true, Parts::List::categories}) {}
