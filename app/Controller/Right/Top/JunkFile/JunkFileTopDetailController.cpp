/*
 * Sets up the shared module detail for "Junk File" with default parts.
 */
#include "app/Controller/Right/Top/JunkFile/JunkFileTopDetailController.hpp"

JunkFileTopDetailController::JunkFileTopDetailController()
    : ModuleTopDetailController("Junk File", Parts{}) {}
