#pragma once
// The upper half of "Junk File Overview": the module's title, description and picture, and while
// the module scans the ring and the share of the scan done.

#include "app/Controller/Right/Top/RightTopViewController.hpp"

#include <QPointer>

#include <memory>
#include <string>

class ImageView;
class ScanAnimationView;
class TextField;

class JunkFileTopOverviewController : public RightTopViewController {
public:
    JunkFileTopOverviewController();
    ~JunkFileTopOverviewController() override;

    QPointer<TextField> titleLabel;
    QPointer<TextField> descLabel;
    QPointer<ImageView> imageViews;
    QPointer<ScanAnimationView> animationView;
    QPointer<TextField> percentLabel;
    const std::string controllerName = "Junk File";

    void viewWillAppear() override;

    virtual void startScan();
    virtual void endScan();
    // One step of the scan; any thread. The step is added on the main queue, also before the
    // screen has ever been shown.
    virtual void percent(float percent);

protected:
    void loadView() override;

private:
    // Steps still queued when the screen goes find it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
