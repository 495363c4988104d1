/*
 * Runs a module's scan from the lower overview pane and keeps the button in step with it.
 * scanDict, keyed by controllerName, holds the state: scan() sets 1, scanDone() and
 * systemScanDone() set -1, and viewWillAppear() rebuilds the button from it. A click goes to
 * reviewAction() or scan(), which hands moduleScan_ to a worker along with callbacks for path,
 * share and end. Those callbacks check alive_ before they touch the screen. The end of a scan
 * moves both panes to converName only while the left list still has this module selected.
 */
#include "app/Controller/Right/Bottom/ModuleBottomOverviewController.hpp"

#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/ModuleTopDetailController.hpp"
#include "app/Controller/Right/Top/ModuleTopOverviewController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"
#include "app/ModuleCleanService.hpp"
#include "app/PathText.hpp"
#include "app/SystemStatus/SystemStatusService.hpp"
#include "app/UIInfo.hpp"
#include "app/UsageEvent.hpp"
#include "app/UsageReporter.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/dispatch/DispatchQueue.hpp"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// As much of a path as the line under the button holds at the window's least width.
constexpr std::size_t progressUnits = 90;

} // namespace

// moduleName is moved into controllerName, so the other two members are built from controllerName,
// which has to stay declared before them. "Privacy" gives the converName "Privacy Detail".
ModuleBottomOverviewController::ModuleBottomOverviewController(std::string moduleName, Scan moduleScan)
    : controllerName(std::move(moduleName)),
      moduleIndex(RightSplitController::viewNameConvertViewNumber(controllerName)),
      converName(controllerName + " Detail"), moduleScan_(std::move(moduleScan)) {}

// Turns the token false before the members go, so a report that still gets hold of it returns
// without using this object.
ModuleBottomOverviewController::~ModuleBottomOverviewController() {
    *alive_ = false;
}

void ModuleBottomOverviewController::loadView() {
    auto* root = new View();
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(40, 8, 40, 24);
    layout->setSpacing(10);
    scanBtn = Button::pushButton(UIUtil::localizedString("Scan"), root);
    scanBtn->setFixedHeight(44);
    // Wide enough for each of its titles in every language, in either of its two styles; while
    // scanning it shows its picture beside the title.
    int width = 180;
    // Takes the widest need over both fonts, never under 180. A "Scanning" 120.2 wide gives 121 +
    // 24 + 44 = 189, the extra 44 being room for the picture.
    for (const char* style : {"scan_button_font", "module_scan_button_font"}) {
        const Font font = UIInfo::nsFont(style);
        width = std::max(
            {width,
             static_cast<int>(std::ceil(UIUtil::widestText({"Scan", "Review", "Select Files"}, font))) + 24,
             static_cast<int>(std::ceil(UIUtil::widestText({"Scanning"}, font))) + 24 + 44});
    }
    scanBtn->setFixedWidth(width);
    pathDesc = new TextField(root);
    pathDesc->setAlignment(TextAlignment::center);
    pathDesc->setMinimumHeight(20);
    pathDesc->hide();
    layout->addWidget(scanBtn, 0, Qt::AlignHCenter);
    layout->addWidget(pathDesc);
    layout->addStretch(1);
    setView(root);
}

void ModuleBottomOverviewController::viewDidLoad() {
    RightBottomViewController::viewDidLoad();
    if (moduleScan_)
        scanBtn->setAction([this](Button& sender) { scan(sender); });
    else
        scanBtn->setAction([this](Button& sender) { reviewAction(sender); });
}

void ModuleBottomOverviewController::viewWillAppear() {
    RightBottomViewController::viewWillAppear();
    hasShow = true;
    view();
    // The button's title follows the module's scan state: Scan until a scan has run.
    const auto entry = SystemStatusService::scanDict.find(controllerName);
    // A module with no entry counts as 0, not scanned; 1 is a scan that runs and -1 one that has
    // ended.
    const std::int64_t state = entry == SystemStatusService::scanDict.end() ? 0 : entry->second;
    if (!moduleScan_) {
        // Without a scan of its own the button calls reviewAction() under either title, so only
        // its text depends on the state.
        UIUtil::setBtnAttribute(*scanBtn, UIUtil::localizedString(state == -1 ? "Review" : "Scan"),
                                UIInfo::nsMyUI("scan_button_font"));
        return;
    }
    if (state == -1) {
        scanBtn->setTitle(UIUtil::localizedString("Review"));
        pathDesc->hide();
    } else if (state == 1) {
        scanBtn->setEnabled(false);
        scanBtn->setImage(Image::named("SelectScanBtn"));
        scanBtn->setTitle(UIUtil::localizedString("Scanning"));
    } else {
        scanBtn->setTitle(UIUtil::localizedString("Scan"));
        pathDesc->hide();
    }
    // Styles whichever title the branches above have just set, so it has to come after them.
    UIUtil::setBtnAttribute(*scanBtn, scanBtn->title(), UIInfo::nsMyUI("module_scan_button_font"));
}

void ModuleBottomOverviewController::reviewAction(Button&) {
    if (rightBottomTabSwitchController)
        rightBottomTabSwitchController->transitionDetailOrOverview(converName, TransitionOptions::slideLeft);
    UsageReporter::logEvent(UsageEvent::reviewButton, UsageEvent::getReviewButtonName(moduleIndex));
}

void ModuleBottomOverviewController::scan(Button& sender) {
    // The title decides what a click does. Both sides go through localizedString, so the
    // comparison does not depend on the language.
    if (scanBtn->title() == UIUtil::localizedString("Review")) {
        reviewAction(sender);
        return;
    }
    scan();
    UsageReporter::logEvent(UsageEvent::scanButton, UsageEvent::getScanButtonName(moduleIndex));
}

// Both refusals come before scanDict or the button is changed, so a refused scan leaves the state
// and the title as they were.
void ModuleBottomOverviewController::scan() {
    // A clean is removing the module's rows; a scan now would write back rows being deleted.
    if (!moduleScan_ || ModuleCleanService::isCleaning(moduleIndex)) return;
    ModuleTopOverviewController* top = topOverview();
    if (top && !top->mayScan()) return;
    view();
    // Set before the worker starts, so that a screen appearing during the scan shows Scanning with
    // its button disabled.
    SystemStatusService::scanDict[controllerName] = 1;
    scanBtn->setEnabled(false);
    scanBtn->setImage(Image::named("SelectScanBtn"));
    if (top) top->startScan();
    pathDesc->show();
    UIUtil::setBtnAttribute(*scanBtn, UIUtil::localizedString("Scanning"),
                            UIInfo::nsMyUI("module_scan_button_font"));

    // The callbacks capture a raw this, which does not keep the screen alive; they lock this token
    // and read it first.
    std::weak_ptr<bool> alive = alive_;
    Progress progressFn = [this, alive](const std::string& text, std::int64_t size) {
        if (auto a = alive.lock(); a && *a) progress(text, size);
    };
    // Each report holds its screen weakly: the scan may outlive both halves.
    ShowPercent percentFn;
    // With a top half on hand, the share done goes straight to its own report and percent() here
    // is not called.
    if (top)
        percentFn = top->percentReport();
    else
        percentFn = [this, alive](float p) {
            if (auto a = alive.lock(); a && *a) percent(p);
        };
    Done doneFn = [this, alive] {
        if (auto a = alive.lock(); a && *a) scanDone();
    };
    // The worker gets its own copy of the scan function, so it does not read moduleScan_ from a
    // screen that may be gone.
    DispatchQueue::global().async(
        [scan = moduleScan_, progressFn, percentFn, doneFn] { scan(progressFn, percentFn, doneFn); });
}

void ModuleBottomOverviewController::progress(const std::string& text, std::int64_t) {
    pathDesc->setStringValue(PathText::shown(text, progressUnits));
}

void ModuleBottomOverviewController::percent(float) {}

void ModuleBottomOverviewController::scanDone() {
    DispatchQueue::main().async([this, alive = std::weak_ptr<bool>(alive_)] {
        // Checked again here because the screen can go between the posting of this block and its
        // turn on the main queue.
        if (auto a = alive.lock(); !a || !*a) return;
        view();
        // Recorded even when another module is shown: the panes then stay put, and
        // viewWillAppear() offers Review on the next visit.
        SystemStatusService::scanDict[controllerName] = -1;
        pathDesc->hide();
        scanBtn->setEnabled(true);
        pathDesc->setStringValue("");
        UIUtil::setBtnAttribute(*scanBtn, UIUtil::localizedString("Review"),
                                UIInfo::nsMyUI("module_scan_button_font"));
        scanBtn->setImage(Image::named("ScanBtn"));
        if (ModuleTopOverviewController* top = topOverview()) top->endScan();
        if (!convertView(moduleIndex)) return;
        if (rightBottomTabSwitchController)
            rightBottomTabSwitchController->transitionDetailOrOverview(converName,
                                                                       TransitionOptions::slideLeft);
        // The rows are reloaded after the move, on the detail screen found under the same name the
        // move used.
        if (auto* detail = dynamic_cast<ModuleTopDetailController*>(
                RightSplitController::tabChild(rightTopTabSwitchController, converName)))
            detail->reloadData();
    });
}

void ModuleBottomOverviewController::systemScanDone() {
    SystemStatusService::scanDict[controllerName] = -1;
    // A screen that has not appeared yet needs only the state, since viewWillAppear() will take
    // its title from there.
    if (!hasShow) return;
    view();
    systemStatusScanDone(*pathDesc, *scanBtn);
}

// Null when the child under that name is not a ModuleTopOverviewController, so callers test the
// result before using it.
ModuleTopOverviewController* ModuleBottomOverviewController::topOverview() const {
    return dynamic_cast<ModuleTopOverviewController*>(
        RightSplitController::tabChild(rightTopTabSwitchController, controllerName + " Overview"));
}
