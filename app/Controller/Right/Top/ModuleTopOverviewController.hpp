#pragma once
// The upper half of a module's overview: the module's title, description and picture, and while
// the module scans the ring and the share done. A module's own overview sets percentScale to what
// its scan's steps add up to, each time a scan starts (see ModuleTopDetailController.hpp for how the four
// screens of a module build on the bases).

#include "app/Controller/Right/Top/RightTopViewController.hpp"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>

class ImageView;
class ScanAnimationView;
class TextField;

class ModuleTopOverviewController : public RightTopViewController {
public:
    explicit ModuleTopOverviewController(std::string moduleName);
    ~ModuleTopOverviewController() override;

    QPointer<TextField> titleLabel;
    QPointer<TextField> descLabel;
    QPointer<ImageView> imageViews;
    QPointer<ScanAnimationView> animationView;
    QPointer<TextField> percentLabel;
    const std::string controllerName;

    void viewWillAppear() override;

    // Whether a scan asked for here (by Scan or Re-Scan) may start; a screen that refuses has
    // told the user why, or what to do first.
    virtual bool mayScan() { return true; }
    // The ring and the label of a scan started here (by Scan or Re-Scan), ready for its steps.
    virtual void startScan();
    // Ready for the steps of a scan, whoever starts it (this screen, or the scan of all modules):
    // the share counts from nothing against this scan's scale.
    void prepareScan();
    // Sets percentScale to what the steps of the scan about to start add up to.
    virtual void setScanScale() {}
    virtual void endScan();
    // One step of the module's scan, from any thread; added up on the main queue.
    virtual void percent(float percent);
    // The same report for a scan to hold: callable from any thread, also once the screen is gone.
    std::function<void(float)> percentReport();

protected:
    void loadView() override;

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
