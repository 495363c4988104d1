/*
 * Fills two text lines with the machine's model and marketing name and offers one button whose
 * title and effect both follow SystemStatusService::scanStatus. The title is set at each
 * appearance, while a press reads the status afresh. A press makes no scan call here: it asks the
 * pane switcher for the detail screen, after the browser check if no scan has started, and logs
 * one usage event.
 */
#include "app/Controller/Right/Bottom/SystemStatus/StatusBottomOverviewController.hpp"

#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/Bottom/RunningBrowserCheck.hpp"
#include "app/SystemStatus/SystemStatusService.hpp"
#include "app/UIInfo.hpp"
#include "app/UsageEvent.hpp"
#include "app/UsageReporter.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/TextField.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

StatusBottomOverviewController::StatusBottomOverviewController() = default;

// The stretches above and below the two lines keep them centred in height, and the lines take the
// width that the fixed-size button leaves.
void StatusBottomOverviewController::loadView() {
    auto* root = new View();
    auto* layout = new QHBoxLayout(root);
    layout->setContentsMargins(40, 16, 40, 24);
    layout->setSpacing(24);
    auto* lines = new QVBoxLayout();
    lines->setSpacing(4);
    macInfo = new TextField(root);
    macInfo->setFont(Font::fontWithName("DejaVu Sans-Bold", 15));
    macInfo->setMinimumHeight(22);
    macDesc = new TextField(root);
    macDesc->setFont(Font::systemFont(12));
    macDesc->setMinimumHeight(18);
    lines->addStretch(1);
    lines->addWidget(macInfo);
    lines->addWidget(macDesc);
    lines->addStretch(1);
    scanBtn = Button::pushButton(UIUtil::localizedString("Scan"), root);
    scanBtn->setFixedSize(180, 44);
    layout->addLayout(lines, 1);
    layout->addWidget(scanBtn, 0, Qt::AlignVCenter);
    setView(root);
}

void StatusBottomOverviewController::viewDidLoad() {
    RightBottomViewController::viewDidLoad();
    scanBtn->setAction([this](Button& sender) { scan(&sender); });
}

void StatusBottomOverviewController::viewWillAppear() {
    RightBottomViewController::viewWillAppear();
    // The labels and the button are created in loadView and are null until then, so the view is
    // asked for before they are used.
    view();
    const auto [model, marketing] = SystemStatusService::getModelData();
    // Model names read the same in every language; "Unknown" does not.
    macInfo->setStringValue(UIUtil::localizedString(model));
    macDesc->setStringValue(UIUtil::localizedString(marketing));
    // The same test as in scan(): -1 and 1 both count as started, while another value such as 0
    // gives "Scan". Change both together, or the title no longer matches what a press does.
    const bool started = SystemStatusService::scanStatus == -1 || SystemStatusService::scanStatus == 1;
    UIUtil::setBtnAttribute(*scanBtn, UIUtil::localizedString(started ? "Review" : "Scan"),
                            UIInfo::nsMyUI("scan_button_font"));
}

void StatusBottomOverviewController::scan(Button* sender) {
    const std::int64_t module = SystemStatusService::moduleIndex;
    if (SystemStatusService::scanStatus == -1 || SystemStatusService::scanStatus == 1) {
        if (rightBottomTabSwitchController)
            rightBottomTabSwitchController->transitionDetailOrOverview("System Status Detail",
                                                                       TransitionOptions::slideLeft);
        UsageReporter::logEvent(UsageEvent::reviewButton, UsageEvent::getReviewButtonName(module));
        return;
    }
    // When the check returns false the title and the screen stay as they are, yet the press is
    // still logged below as a scan.
    if (closeBowser()) {
        if (sender) sender->setTitle(UIUtil::localizedString("Review"));
        if (rightBottomTabSwitchController)
            rightBottomTabSwitchController->transitionDetailOrOverview("System Status Detail",
                                                                       TransitionOptions::slideLeft);
    }
    UsageReporter::logEvent(UsageEvent::scanButton, UsageEvent::getScanButtonName(module));
}

bool StatusBottomOverviewController::closeBowser() {
    return RunningBrowserCheck::closeBowser(RunningBrowserCheck::Asker::dashboard);
}
