/*
 * Ties the shared overview to "Privacy" with a scale of 1, so a step of 0.5 counts as 50%.
 */
#include "app/Controller/Right/Top/Privacy/PrivacyTopOverviewController.hpp"

PrivacyTopOverviewController::PrivacyTopOverviewController() : ModuleTopOverviewController("Privacy") {
    percentScale = 1;
}
