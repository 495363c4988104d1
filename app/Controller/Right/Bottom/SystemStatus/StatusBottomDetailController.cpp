/*
 * Shows a scan of several modules as one bar. startScan resets it, showPercent adds a module's
 * steps to that module's entry in shares_, moduleEnded fills the entry, and scanDone sets the bar
 * to full. progress, showPercent and scanDone move themselves to the main queue; startScan and
 * moduleEnded do not, so they must be called there. A new scan has to pass through startScan
 * first, or the shares of the last one stay in the bar.
 */
#include "app/Controller/Right/Bottom/SystemStatus/StatusBottomDetailController.hpp"

#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/ModuleTopOverviewController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"
#include "app/Controller/Right/Top/SystemStatus/StatusTopDetailController.hpp"
#include "app/PathText.hpp"
#include "app/SystemStatus/SystemStatusService.hpp"
#include "app/UIInfo.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/ProgressIndicator.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// As much of a path as the line holds at the window's least width.
constexpr std::size_t progressUnits = 70;
// Divisor of the summed shares: one full module moves the bar by 1 / 8 = 0.125. If the number of
// modules that report shares changes, this must change too, or the bar fills too early or stops
// short.
constexpr double modulesScanned = 8;

} // namespace

StatusBottomDetailController::StatusBottomDetailController() = default;

// Queued blocks check this flag through a weak_ptr before they use the screen.
StatusBottomDetailController::~StatusBottomDetailController() {
    *alive_ = false;
}

void StatusBottomDetailController::loadView() {
    auto* root = new View();
    auto* layout = new QHBoxLayout(root);
    layout->setContentsMargins(40, 16, 40, 24);
    layout->setSpacing(24);
    backBtn = Button::pushButton(UIUtil::localizedString("Back"), root);
    backBtn->setFixedSize(110, 40);
    auto* middle = new QVBoxLayout();
    middle->setSpacing(6);
    titleLabel = new TextField(root);
    titleLabel->setMinimumHeight(20);
    titleLabel->setStringValue(UIUtil::localizedString("System Status"));
    descptionLabel = new TextField(root);
    descptionLabel->setMinimumHeight(18);
    progressView = new ProgressIndicator(ProgressIndicator::Style::bar, root);
    // The bar is given fractions, so its range is 0 to 1 and not a percentage.
    progressView->minValue = 0;
    progressView->maxValue = 1;
    progressView->setFixedHeight(8);
    middle->addStretch(1);
    middle->addWidget(titleLabel);
    middle->addWidget(progressView);
    middle->addWidget(descptionLabel);
    middle->addStretch(1);
    scanBtn = Button::pushButton(UIUtil::localizedString("Re-Scan"), root);
    scanBtn->setFixedHeight(40);
    UIUtil::fitWidth(*scanBtn, {"Re-Scan"}, UIInfo::nsMyUI("module_scan_button_font"), 150);
    layout->addWidget(backBtn, 0, Qt::AlignVCenter);
    layout->addLayout(middle, 1);
    layout->addWidget(scanBtn, 0, Qt::AlignVCenter);
    setView(root);
}

void StatusBottomDetailController::viewDidLoad() {
    RightBottomViewController::viewDidLoad();
    backBtn->setAction([this](Button& sender) { backClick(&sender); });
    scanBtn->setAction([this](Button& sender) { rescanAction(&sender); });
}

void StatusBottomDetailController::viewWillAppear() {
    RightBottomViewController::viewWillAppear();
    view();
    titleLabel->setStringValue(UIUtil::localizedString("System Status"));
    UIUtil::setBtnAttribute(*scanBtn, UIUtil::localizedString("Re-Scan"),
                            UIInfo::nsMyUI("module_scan_button_font"));
    // While scanStatus is 1 the button stays disabled and the line below the bar is left as the
    // scan last set it.
    if (SystemStatusService::scanStatus == 1) {
        scanBtn->setEnabled(false);
    } else {
        scanBtn->setEnabled(true);
        descptionLabel->setStringValue(UIUtil::localizedString("Scan Done"));
    }
    UIUtil::setBtnAttribute(*backBtn, UIUtil::localizedString("Back"),
                            UIInfo::nsMyUI("module_scan_button_font"));
}

void StatusBottomDetailController::backClick(Button*) {
    if (rightBottomTabSwitchController)
        rightBottomTabSwitchController->transitionDetailOrOverview("System Status Overview",
                                                                   TransitionOptions::slideRight);
}

void StatusBottomDetailController::rescanAction(Button*) {
    // The reset comes before the scan is started; the other way round it could wipe out progress
    // already counted for the new scan.
    startScan();
    descptionLabel->setStringValue("");
    if (auto* detail = dynamic_cast<StatusTopDetailController*>(
            RightSplitController::tabChild(rightTopTabSwitchController, "System Status Detail"))) {
        detail->scan();
        detail->reloadData();
    }
}

void StatusBottomDetailController::startScan() {
    view();
    totalPercent = 0;
    shares_.clear();
    progressView->setDoubleValue(0);
    scanBtn->setEnabled(false);
}

void StatusBottomDetailController::progress(const std::string& text, std::int64_t size) {
    if (!MainQueue::isMainThread()) {
        // The text is copied into the block, since the caller's string may be gone by the time the
        // block runs.
        DispatchQueue::main().async([this, text, size, alive = std::weak_ptr<bool>(alive_)] {
            if (auto a = alive.lock(); a && *a) progress(text, size);
        });
        return;
    }
    view();
    descptionLabel->setStringValue(PathText::shown(text, progressUnits));
}

void StatusBottomDetailController::showPercent(float percent, std::int64_t moduleIndex) {
    if (!MainQueue::isMainThread()) {
        DispatchQueue::main().async([this, percent, moduleIndex, alive = std::weak_ptr<bool>(alive_)] {
            if (auto a = alive.lock(); a && *a) showPercent(percent, moduleIndex);
        });
        return;
    }
    view();
    const std::string key = RightSplitController::viewNumberConvertViewName(static_cast<int>(moduleIndex));
    // Stays null for a module that positionOf does not know; such a module gets no share of the
    // bar either.
    auto* overview = SystemStatusService::positionOf(key)
                         ? dynamic_cast<ModuleTopOverviewController*>(
                               RightSplitController::tabChild(rightTopTabSwitchController, key + " Overview"))
                         : nullptr;
    // The module's own overview is moved on only while that module is the left list's current row;
    // the share below is counted either way.
    if (overview && convertView(moduleIndex)) overview->percent(percent);
    totalPercent += percent;
    // Each module's steps add up to its own overview's scale; its share of the bar is held to one.
    if (SystemStatusService::positionOf(key)) {
        // Without an overview, or with a scale that is not above zero, the divisor is 1, which
        // also rules out a division by zero.
        const double scale = overview && overview->percentScale > 0 ? overview->percentScale : 1;
        double& share = shares_[moduleIndex];
        // With a percentScale of 50, a step of 10 adds 0.2 to the share and so 0.025 to the bar;
        // after five such steps the share is 1, and a sixth changes nothing.
        share = std::min(1.0, share + percent / scale);
        showShares();
    }
}

void StatusBottomDetailController::moduleEnded(std::int64_t moduleIndex) {
    // Set, not added, so a module that ends before its steps reach the full scale still counts as
    // whole, and a second call changes nothing.
    shares_[moduleIndex] = 1;
    showShares();
}

void StatusBottomDetailController::showShares() {
    double done = 0;
    for (const auto& [module, share] : shares_)
        done += share;
    // Two full modules and one at half give 2.5 / 8 = 0.3125.
    progressView->setDoubleValue(std::min(1.0, done / modulesScanned));
}

void StatusBottomDetailController::scanDone() {
    // Queued even when called on the main thread, so progress blocks queued earlier run first and
    // cannot overwrite the end text.
    DispatchQueue::main().async([this, alive = std::weak_ptr<bool>(alive_)] {
        if (auto a = alive.lock(); !a || !*a) return;
        view();
        scanBtn->setEnabled(true);
        UIUtil::setBtnAttribute(*scanBtn, UIUtil::localizedString(scanBtn->title()),
                                UIInfo::nsMyUI("module_scan_button_font"));
        // Set outright, because some shares may still be below 1 when the scan ends.
        progressView->setDoubleValue(1.0);
        descptionLabel->setStringValue(UIUtil::localizedString("Scan Done"));
    });
}
