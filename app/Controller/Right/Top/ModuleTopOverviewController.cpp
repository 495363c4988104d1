/*
 * Draws the top half of a module's overview and switches it between a resting picture and a ring
 * with the share done in its middle. Starting a scan clears the running sum and shows the ring;
 * each step the scan reports is added up on the main queue and written as a share of percentScale;
 * the end of the scan brings the picture back. Each time the screen appears it chooses its look
 * from SystemStatusService::scanDict, so a scan started earlier is still shown as running.
 */
#include "app/Controller/Right/Top/ModuleTopOverviewController.hpp"

#include "app/Controller/Right/RightSplitController.hpp"
#include "app/SystemStatus/SystemStatusService.hpp"
#include "app/View/ScanAnimationView.hpp"
#include "platform/appkit/ImageView.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/dispatch/DispatchQueue.hpp"

#include <QVBoxLayout>

ModuleTopOverviewController::ModuleTopOverviewController(std::string moduleName)
    : controllerName(std::move(moduleName)) {}

// Reports handed out by percentReport may outlive the screen. They find this flag lowered or their
// weak pointer expired, and then leave the screen alone.
ModuleTopOverviewController::~ModuleTopOverviewController() {
    *alive_ = false;
}

void ModuleTopOverviewController::loadView() {
    auto* root = new View();
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(40, 36, 40, 12);
    layout->setSpacing(10);
    titleLabel = new TextField(root);
    titleLabel->setMinimumHeight(34);
    descLabel = new TextField(root);
    descLabel->setMinimumHeight(22);
    // A description longer than the pane is wide wraps onto a second line.
    descLabel->setMaximumNumberOfLines(2);
    // The stage has no layout: picture, ring and label get the same rectangle by hand, so they lie
    // on top of each other and showing or hiding them moves nothing.
    auto* stage = new QWidget(root);
    stage->setFixedSize(146, 146);
    imageViews = new ImageView(stage);
    imageViews->setGeometry(0, 0, 146, 146);
    animationView = new ScanAnimationView(stage);
    animationView->setGeometry(0, 0, 146, 146);
    animationView->setWantsLayer(true);
    animationView->hide();
    // The share done reads in the middle of the ring it goes with.
    percentLabel = new TextField(stage);
    percentLabel->setGeometry(0, 0, 146, 146);
    percentLabel->setAlignment(TextAlignment::center);
    percentLabel->raise();
    percentLabel->hide();
    layout->addWidget(titleLabel);
    layout->addWidget(descLabel);
    layout->addSpacing(8);
    layout->addWidget(stage, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    setView(root);
}

void ModuleTopOverviewController::viewWillAppear() {
    RightTopViewController::viewWillAppear();
    // Asking for the view loads it if need be; the widgets used below exist only after loadView.
    view();
    // Only an entry of 1 counts as scanning; a module without an entry is shown at rest.
    const auto state = SystemStatusService::scanDict.find(controllerName);
    if (state != SystemStatusService::scanDict.end() && state->second == 1) {
        percentLabel->show();
        viewChangeInScan(*animationView, *imageViews);
        updateWillApperaViewInScanning(*titleLabel, *descLabel, *imageViews, controllerName);
    } else {
        percentLabel->hide();
        viewChangeInScanDone(*animationView, *imageViews);
        updateWillApperaView(*titleLabel, *descLabel, *imageViews, controllerName);
    }
}

// Touches no widget, so it also works for a screen whose view has not been loaded.
void ModuleTopOverviewController::prepareScan() {
    per = 0;
    setScanScale();
}

void ModuleTopOverviewController::startScan() {
    prepareScan();
    view();
    // Clears the share left by the last scan, which would otherwise stay until the first new step
    // arrives.
    percentLabel->setStringValue("");
    percentLabel->show();
    viewChangeInScan(*animationView, *imageViews);
}

// The last share stays on show: the screens move on (or the overview shows again) before it goes.
void ModuleTopOverviewController::endScan() {
    view();
    viewChangeInScanDone(*animationView, *imageViews);
}

void ModuleTopOverviewController::percent(float percent) {
    percentReport()(percent);
}

std::function<void(float)> ModuleTopOverviewController::percentReport() {
    return [this, alive = std::weak_ptr<bool>(alive_)](float percent) {
        DispatchQueue::main().async([this, alive, percent] {
            const auto living = alive.lock();
            if (!living || !*living) return;
            // The sum grows even while no view is loaded, so the first step after loading shows
            // the whole share so far. With a scale of 1, two steps of 0.25 read 25% and then 50%.
            per += percent;
            if (isViewLoaded())
                percentChangeInScan(per, *percentLabel,
                                    RightSplitController::viewNameConvertViewNumber(controllerName));
        });
    };
}
