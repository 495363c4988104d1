#include "app/Controller/Right/Bottom/JunkFile/JunkFileBottomOverViewController.hpp"

#include "app/AppModuleService.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/JunkFile/JunkFileTopDetailController.hpp"
#include "app/Controller/Right/Top/JunkFile/JunkFileTopOverviewController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"
#include "app/JunkFileService.hpp"
#include "app/ModuleCleanService.hpp"
#include "app/SystemStatusService.hpp"
#include "app/UIInfo.hpp"
#include "app/UIUtil.hpp"
#include "app/UsageEvent.hpp"
#include "app/UsageReporter.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/dispatch/DispatchQueue.hpp"

namespace {
const std::string moduleName = "Junk File";
const std::string overviewName = "Junk File Overview";
const std::string detailName = "Junk File Detail";

std::string localised(const std::string& key) {
    return UIUtil::localizedString(key);
}

} // namespace

JunkFileBottomOverViewController::JunkFileBottomOverViewController()
    : ModuleBottomOverviewController(moduleName) {}

JunkFileBottomOverViewController::~JunkFileBottomOverViewController() {
    *alive_ = false;
}

void JunkFileBottomOverViewController::loadView() {
    ModuleBottomOverviewController::loadView();
    scanBtn->setTitle(localised("Scan"));
}

void JunkFileBottomOverViewController::viewDidLoad() {
    ModuleBottomOverviewController::viewDidLoad();
    // The module scans first; review is what the button does once a scan is done.
    scanBtn->setAction([this](Button& sender) { scan(sender); });
}

// The button's title and font follow the module's scan state, so the base's fixed Review is skipped.
void JunkFileBottomOverViewController::viewWillAppear() {
    RightBottomViewController::viewWillAppear();
    view();
    hasShow = true;
    auto entry = SystemStatusService::scanDict.find(moduleName);
    const std::int64_t state = entry == SystemStatusService::scanDict.end() ? 0 : entry->second;
    if (state == -1) {
        scanBtn->setTitle(localised("Review"));
        pathDesc->hide();
    } else if (state == 1) {
        scanBtn->setEnabled(false);
        scanBtn->setImage(Image::named("SelectScanBtn"));
        scanBtn->setTitle(localised("Scanning"));
    } else {
        scanBtn->setTitle(localised("Scan"));
        pathDesc->hide();
    }
    UIUtil::setBtnAttribute(*scanBtn, scanBtn->title(), UIInfo::nsMyUI("module_scan_button_font"));
}

void JunkFileBottomOverViewController::scan(Button& sender) {
    if (scanBtn->title() == localised("Review")) {
        reviewAction(sender);
        return;
    }
    scan();
    UsageReporter::logEvent(UsageEvent::scanButton,
                            UsageEvent::getScanButtonName(JunkFileService::moduleIndex));
}

void JunkFileBottomOverViewController::scan() {
    // A clean is removing the module's rows; a scan now would write back rows being deleted.
    if (ModuleCleanService::isCleaning(JunkFileService::moduleIndex)) return;
    view();
    SystemStatusService::scanDict[moduleName] = 1;
    scanBtn->setEnabled(false);
    scanBtn->setImage(Image::named("SelectScanBtn"));
    JunkFileTopOverviewController* top = getJunkFileOverViewController();
    if (top) top->startScan();
    pathDesc->show();
    scanBtn->setTitle(localised("Scanning"));

    std::weak_ptr<bool> alive = alive_;
    JunkFileService::Progress progressFn = [this, alive](const std::string& text, std::int64_t size) {
        if (auto a = alive.lock(); a && *a) progress(text, size);
    };
    JunkFileService::ShowPercent percentFn;
    if (top)
        percentFn = [top](float p) { top->percent(p); };
    else
        percentFn = [this, alive](float p) {
            if (auto a = alive.lock(); a && *a) percent(p);
        };
    JunkFileService::Done doneFn = [this, alive] {
        if (auto a = alive.lock(); a && *a) scanDone();
    };
    DispatchQueue::global().async(
        [progressFn, percentFn, doneFn] { JunkFileService::scan(progressFn, percentFn, doneFn); });
}

void JunkFileBottomOverViewController::progress(const std::string& text, std::int64_t) {
    pathDesc->setStringValue(text);
}

void JunkFileBottomOverViewController::percent(float) {}

void JunkFileBottomOverViewController::scanDone() {
    DispatchQueue::main().async([this, alive = std::weak_ptr<bool>(alive_)] {
        if (auto a = alive.lock(); !a || !*a) return;
        view();
        SystemStatusService::scanDict[moduleName] = -1;
        pathDesc->hide();
        scanBtn->setEnabled(true);
        pathDesc->setStringValue("");
        scanBtn->setTitle(localised("Review"));
        scanBtn->setImage(Image::named("ScanBtn"));
        if (JunkFileTopOverviewController* top = getJunkFileOverViewController()) top->endScan();
        if (!convertView(JunkFileService::moduleIndex)) return;
        if (rightBottomTabSwitchController)
            rightBottomTabSwitchController->transitionDetailOrOverview(detailName,
                                                                       TransitionOptions::slideLeft);
        if (rightTopTabSwitchController) {
            auto* detail = dynamic_cast<JunkFileTopDetailController*>(
                rightTopTabSwitchController->child(RightSplitController::tabChildrenDict.at(detailName)));
            if (detail) detail->reloadData();
        }
    });
}

void JunkFileBottomOverViewController::systemScanDone() {
    SystemStatusService::scanDict[moduleName] = -1;
    if (hasShow) systemStatusScanDone(*pathDesc, *scanBtn);
}

JunkFileTopOverviewController* JunkFileBottomOverViewController::getJunkFileOverViewController() {
    if (!rightTopTabSwitchController) return nullptr;
    return dynamic_cast<JunkFileTopOverviewController*>(
        rightTopTabSwitchController->child(RightSplitController::tabChildrenDict.at(overviewName)));
}
