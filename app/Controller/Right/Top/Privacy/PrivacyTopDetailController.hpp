#pragma once
// The upper half of "Privacy Detail": the module detail every cleaning module shows, over the
// three browsers; the outline holds each browser's kinds of traces with their records beneath,
// whose reveal button opens a record's web address or shows its file. The search narrows the
// kinds by name. Its bottom half is PrivacyBottomDetailController.

#include "app/Controller/Right/Top/ModuleTopDetailController.hpp"

class PrivacyTopDetailController : public ModuleTopDetailController {
public:
    PrivacyTopDetailController();

    void reloadDetail() override;

protected:
    void loadView() override;
};
