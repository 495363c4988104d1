#pragma once
// The lower half of "Junk File Overview": the module's one button (Scan, Scanning, Review) and the
// line showing what the scan is looking at. It starts the module's scan, keeps the module's scan
// state, and moves both panes to the detail screens when a scan ends while the module is shown.

#include "app/Controller/Right/Bottom/ModuleBottomOverviewController.hpp"

#include <cstdint>
#include <memory>
#include <string>

class Button;
class JunkFileTopOverviewController;

class JunkFileBottomOverViewController : public ModuleBottomOverviewController {
public:
    JunkFileBottomOverViewController();
    ~JunkFileBottomOverViewController() override;

    void viewDidLoad() override;
    void viewWillAppear() override;

    virtual void progress(const std::string& text, std::int64_t size);
    virtual void percent(float percent);
    // The button's action.
    virtual void scan(Button& sender);
    // Starts a scan; refused while the module is being cleaned.
    virtual void scan();
    virtual void scanDone();
    virtual void systemScanDone();
    virtual JunkFileTopOverviewController* getJunkFileOverViewController();

protected:
    void loadView() override;

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
