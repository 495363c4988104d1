#pragma once
// The upper half of "Privacy Overview": the module overview every cleaning module shows; the
// browser-store scan's steps add up to one.

#include "app/Controller/Right/Top/ModuleTopOverviewController.hpp"

class PrivacyTopOverviewController : public ModuleTopOverviewController {
public:
    PrivacyTopOverviewController();
};
