#pragma once
// The lower half of "Uninstall Overview": Scan, Scanning and Review, and the line showing which
// application the scan is matching, running the scan of the applications folder.

#include "app/Controller/Right/Bottom/ModuleBottomOverviewController.hpp"

class UninstallBottomOverViewController : public ModuleBottomOverviewController {
public:
    UninstallBottomOverViewController();

    // Application names are shown as they are; the scan's stage texts in the interface language.
    void progress(const std::string& text, std::int64_t size) override;
};
