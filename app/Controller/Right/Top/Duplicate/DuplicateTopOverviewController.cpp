#include "app/Controller/Right/Top/Duplicate/DuplicateTopOverviewController.hpp"

#include "app/Controller/Right/Bottom/Duplicate/DuplicateBottomOverViewController.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/DuplicateService.hpp"
#include "app/PathText.hpp"
#include "app/UIInfo.hpp"
#include "app/UIUtil.hpp"
#include "app/UsageEvent.hpp"
#include "app/UsageReporter.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/OpenPanel.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/URL.hpp"

#include <QBoxLayout>

DuplicateTopOverviewController::DuplicateTopOverviewController() : ModuleTopOverviewController("Duplicate") {
    // Until a scan of its own tells it: what the steps of a large folder add up to.
    percentScale = 2;
}

DuplicateTopOverviewController::~DuplicateTopOverviewController() {
    *living_ = false;
}

void DuplicateTopOverviewController::loadView() {
    ModuleTopOverviewController::loadView();
    selectPathBtn = Button::pushButton("", view());
    selectPathBtn->setFixedHeight(30);
    selectPathBtn->setMinimumWidth(260);
    selectPathBtn->setMaximumWidth(520);
    selectPathBtn->setAction([this](Button& sender) { selectScanPathAction(&sender); });
    // Under the description, above the picture.
    if (auto* layout = qobject_cast<QBoxLayout*>(view()->layout()))
        layout->insertWidget(2, selectPathBtn, 0, Qt::AlignHCenter);
}

void DuplicateTopOverviewController::viewWillAppear() {
    ModuleTopOverviewController::viewWillAppear();
    selectPathBtn->setToolTip(
        QString::fromStdString(UIUtil::localizedString("Click to change the scan path")));
    showPath();
}

// The Mac path of the folder, as every screen names a path, cut in the middle when long.
void DuplicateTopOverviewController::showPath() {
    if (selectPathBtn) selectPathBtn->setTitle(PathText::shown(DuplicateService::path(), 60));
}

void DuplicateTopOverviewController::setScanScale() {
    scaleFromFirstStep_ = true;
    percentScale = 2;
}

void DuplicateTopOverviewController::percentChangeInScan(float percent, TextField& percentLabel,
                                                         std::int64_t moduleIndex) {
    // The first step after the start is the whole total so far: 1 / (n + 2). The listing adds up
    // to (n + 1) / (n + 2), and the hashing as much again.
    if (scaleFromFirstStep_ && percent > 0 && percent <= 0.5f) {
        percentScale = 2 * (1 - percent);
        scaleFromFirstStep_ = false;
    }
    ModuleTopOverviewController::percentChangeInScan(percent, percentLabel, moduleIndex);
}

void DuplicateTopOverviewController::selectScanPathAction(QObject*) {
    OpenPanel panel;
    panel.allowsMultipleSelection = false;
    panel.directoryURL = URL::fileURLWithPath(DuplicateService::path(), true).absoluteString();
    panel.canChooseFiles = false;
    panel.canChooseDirectories = true;
    panel.beginSheetModal(view()->window(), [this, alive = std::weak_ptr<bool>(living_)](
                                                ModalResponse response, const OpenPanel& answered) {
        if (auto a = alive.lock(); !a || !*a) return;
        if (response != modalResponseOK || answered.URLs().empty()) return;
        // The URL is parsed, not turned into a path by replacing text: any name survives.
        if (auto chosen = URL::string(answered.URLs().front())) DuplicateService::setPath(chosen->path());
        showPath();
        DispatchQueue::main().async([this, alive] {
            if (auto a = alive.lock(); !a || !*a) return;
            if (auto* bottom = dynamic_cast<DuplicateBottomOverViewController*>(
                    RightSplitController::tabChild(rightBottomTabSwitchController, "Duplicate Overview")))
                if (bottom->scanBtn)
                    UIUtil::setBtnAttribute(*bottom->scanBtn, UIUtil::localizedString("Scan"),
                                            UIInfo::nsMyUI("module_scan_button_font"));
        });
    });
    UsageReporter::logEvent(UsageEvent::changePathButton,
                            UsageEvent::getChangePathButtonName(DuplicateService::moduleIndex));
}
