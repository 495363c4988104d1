#include "app/Controller/Right/Top/JunkFile/JunkFileTopOverviewController.hpp"

#include "app/AppModuleService.hpp"
#include "app/JunkFileService.hpp"
#include "app/ScanAnimationView.hpp"
#include "app/SystemStatusService.hpp"
#include "platform/appkit/ImageView.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/dispatch/DispatchQueue.hpp"

#include <QVBoxLayout>

#include <algorithm>

namespace {
// A finished scan adds one step per category: that sum is the whole scan.
float junkScale() {
    const auto& modules = AppModuleService::appModules();
    if (static_cast<std::size_t>(JunkFileService::moduleIndex) >= modules.size()) return 1;
    const auto& categories = modules[JunkFileService::moduleIndex].categories;
    return categories ? std::max<float>(1, static_cast<float>(categories->size())) : 1;
}
} // namespace

JunkFileTopOverviewController::JunkFileTopOverviewController() = default;

JunkFileTopOverviewController::~JunkFileTopOverviewController() { *alive_ = false; }

void JunkFileTopOverviewController::loadView() {
    auto* root = new View();
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(40, 36, 40, 12);
    layout->setSpacing(10);
    titleLabel = new TextField(root);
    descLabel = new TextField(root);
    auto* stage = new QWidget(root);
    stage->setFixedSize(146, 146);
    imageViews = new ImageView(stage);
    imageViews->setGeometry(0, 0, 146, 146);
    animationView = new ScanAnimationView(stage);
    animationView->setGeometry(0, 0, 146, 146);
    animationView->setWantsLayer(true);
    animationView->hide();
    percentLabel = new TextField(root);
    percentLabel->hide();
    titleLabel->setMinimumHeight(34);
    descLabel->setMinimumHeight(22);
    percentLabel->setMinimumHeight(34);
    layout->addWidget(titleLabel);
    layout->addWidget(descLabel);
    layout->addSpacing(8);
    layout->addWidget(stage, 0, Qt::AlignHCenter);
    layout->addWidget(percentLabel);
    layout->addStretch(1);
    setView(root);
}

void JunkFileTopOverviewController::viewWillAppear() {
    RightTopViewController::viewWillAppear();
    auto state = SystemStatusService::scanDict.find(controllerName);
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

void JunkFileTopOverviewController::startScan() {
    per = 0;
    percentScale = junkScale();
    view();
    percentLabel->show();
    viewChangeInScan(*animationView, *imageViews);
}

void JunkFileTopOverviewController::endScan() {
    view();
    percentLabel->setStringValue("");
    percentLabel->hide();
    viewChangeInScanDone(*animationView, *imageViews);
}

void JunkFileTopOverviewController::percent(float percent) {
    DispatchQueue::main().async([this, alive = std::weak_ptr<bool>(alive_), percent] {
        auto living = alive.lock();
        if (!living || !*living) return;
        per += percent;
        percentScale = junkScale();
        // A dashboard scan may reach the screen before its first showing: the step is counted, and
        // the label shows the sum once there is one.
        if (isViewLoaded()) percentChangeInScan(per, *percentLabel, JunkFileService::moduleIndex);
    });
}
