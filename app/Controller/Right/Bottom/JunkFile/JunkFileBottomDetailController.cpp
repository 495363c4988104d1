#include "app/Controller/Right/Bottom/JunkFile/JunkFileBottomDetailController.hpp"

#include "app/AppModuleService.hpp"
#include "app/Controller/Left/LeftTableViewController.hpp"
#include "app/Controller/Right/Bottom/JunkFile/JunkFileBottomOverViewController.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/JunkFile/JunkFileTopDetailController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"
#include "app/JunkFileService.hpp"
#include "app/UIInfo.hpp"
#include "app/UIUtil.hpp"
#include "app/UsageEvent.hpp"
#include "app/UsageReporter.hpp"
#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/dispatch/DispatchQueue.hpp"

#include <QHBoxLayout>

namespace {
const std::string detailName = "Junk File Detail";

std::string localised(const std::string& key) {
    return LeftTableViewController::localizedString(key);
}

void tellUser(const std::string& text) {
    Alert alert;
    alert.messageText = localised("ERROR");
    alert.informativeText = text;
    alert.alertStyle = AlertStyle::warning;
    alert.addButton(localised("OK"));
    alert.runModal();
}

// The engine holds its screen for the length of a clean; the screen belongs to its container, so
// the engine gets this stand-in, which forwards while the screen is there.
class CleanReports : public CleanProtocol {
public:
    CleanReports(JunkFileBottomDetailController* screen, std::weak_ptr<bool> alive)
        : screen_(screen), alive_(std::move(alive)) {}

    void progress(const std::string& text, std::int64_t size) override {
        if (living()) screen_->progress(text, size);
    }
    void showPercent(float percent) override {
        if (living()) screen_->showPercent(percent);
    }
    void done(bool result, const std::vector<std::string>& errorFiles, std::int64_t number,
              std::int64_t size) override {
        if (living()) screen_->done(result, errorFiles, number, size);
    }
    void installErrorAndDeleteFile(const std::string& message, std::int64_t number,
                                   std::int64_t size) override {
        if (living()) screen_->installErrorAndDeleteFile(message, number, size);
    }
    void installFail(const std::string& error) override {
        if (living()) screen_->installFail(error);
    }
    void processed(const std::string& url, std::int64_t size) override {
        if (living()) screen_->processed(url, size);
    }
    void finished(bool result, const std::vector<std::string>& errorFiles) override {
        if (living()) screen_->finished(result, errorFiles);
    }

private:
    bool living() const {
        auto a = alive_.lock();
        return a && *a;
    }
    JunkFileBottomDetailController* screen_;
    std::weak_ptr<bool> alive_;
};
} // namespace

JunkFileBottomDetailController::JunkFileBottomDetailController()
    : ModuleBottomDetailController("Junk File") {}

JunkFileBottomDetailController::~JunkFileBottomDetailController() {
    *alive_ = false;
}

void JunkFileBottomDetailController::loadView() {
    ModuleBottomDetailController::loadView();
    QWidget* root = view();
    backBtn->setTitle(localised("Back"));
    reScanBtn = Button::pushButton(localised("Re-Scan"), root);
    reScanBtn->setFixedSize(110, 34);
    cleanBtn = Button::pushButton(localised("Clean"), root);
    cleanBtn->setFixedSize(140, 40);
    bar->addWidget(reScanBtn, 0, Qt::AlignTop);
    bar->addWidget(cleanBtn, 0, Qt::AlignTop);
}

void JunkFileBottomDetailController::viewDidLoad() {
    ModuleBottomDetailController::viewDidLoad();
    reScanBtn->setAction([this](Button& sender) { reScanAction(sender); });
    cleanBtn->setAction([this](Button& sender) { CleanClick(sender); });
}

void JunkFileBottomDetailController::viewWillAppear() {
    ModuleBottomDetailController::viewWillAppear();
    UIUtil::setBtnAttribute(*reScanBtn, localised("Re-Scan"), UIInfo::nsMyUI("rescan_button_font"));
    UIUtil::setBtnAttribute(*cleanBtn, localised("Clean"), UIInfo::nsMyUI("detail_scan_button_font"));
}

void JunkFileBottomDetailController::updateSizeView() {
    RightBottomViewController::updateSizeView(JunkFileService::moduleIndex, *totalSize);
}

void JunkFileBottomDetailController::updateSelectItemNumberAndSize() {
    RightBottomViewController::updateSelectItemNumberAndSize(JunkFileService::moduleIndex,
                                                             *selectItemNumberAndSizeLabel);
}

void JunkFileBottomDetailController::updateTopView() {
    if (!rightTopTabSwitchController) return;
    auto* top = dynamic_cast<JunkFileTopDetailController*>(
        rightTopTabSwitchController->child(RightSplitController::tabChildrenDict.at(detailName)));
    if (top) top->reloadData();
}

void JunkFileBottomDetailController::reScanAction(Button&) {
    if (rightBottomTabSwitchController) {
        rightBottomTabSwitchController->transitionDetailOrOverview(converName, TransitionOptions::slideRight);
        auto* overview = dynamic_cast<JunkFileBottomOverViewController*>(
            rightBottomTabSwitchController->child(RightSplitController::tabChildrenDict.at(converName)));
        if (overview) overview->scan();
    }
    UsageReporter::logEvent(UsageEvent::rescanButton,
                            UsageEvent::getReScanButtonName(JunkFileService::moduleIndex));
}

void JunkFileBottomDetailController::CleanClick(Button&) {
    if (cleanModule(JunkFileService::moduleIndex)) {
        // Every report of a clean that starts comes later, on the main queue; one that does not
        // start leaves this screen as it is.
        if (JunkFileService::cleanJunkFile(std::make_shared<CleanReports>(this, alive_)))
            cleaning(*reScanBtn, *cleanBtn, *totalSize);
        else
            tellUser(localised("The scan is still running. Clean when it has finished."));
    }
    UsageReporter::logEvent(UsageEvent::cleanButton,
                            UsageEvent::getCleanButtonName(JunkFileService::moduleIndex));
}

void JunkFileBottomDetailController::progress(const std::string&, std::int64_t) {}
void JunkFileBottomDetailController::processed(const std::string&, std::int64_t) {}
void JunkFileBottomDetailController::showPercent(float) {}
void JunkFileBottomDetailController::installFail(const std::string&) {}
void JunkFileBottomDetailController::finished(bool, const std::vector<std::string>&) {}

void JunkFileBottomDetailController::done(bool result, const std::vector<std::string>& errorFiles,
                                          std::int64_t number, std::int64_t size) {
    done(size, number);
    // What is still on disk must not pass for cleaned.
    if (!errorFiles.empty())
        tellUser(localised("Items that could not be removed: ") + std::to_string(errorFiles.size()));
    else if (!result)
        tellUser(localised("Some items could not be removed."));
}

void JunkFileBottomDetailController::installErrorAndDeleteFile(const std::string& message,
                                                               std::int64_t number, std::int64_t size) {
    done(size, number);
    tellUser(message);
}

void JunkFileBottomDetailController::done(std::int64_t size, std::int64_t number) {
    view();
    cleanDone(*reScanBtn, *cleanBtn, *totalSize);
    updateSizeView();
    updateSelectItemNumberAndSize();
    updateTopView();
    if (!determineCurrentView(JunkFileService::moduleIndex)) return;
    if (rightTopTabSwitchController) {
        auto* top = dynamic_cast<JunkFileTopDetailController*>(
            rightTopTabSwitchController->child(RightSplitController::tabChildrenDict.at(detailName)));
        if (top) top->cannelSelectAllDetail();
    }
    if (rightBottomTabSwitchController) {
        if (auto* split = dynamic_cast<RightSplitController*>(rightBottomTabSwitchController->parent()))
            split->cleanDoneViewTransition(true, JunkFileService::moduleIndex, size, number);
    }
}
