/*
 * Runs the detail bar that the cleaning modules share, from the click on Clean to the clean-done
 * screen. CleanClick() asks the user, starts the module's clean function and disables the buttons;
 * the engine then reports through CleanReports, which forwards to this screen while it lives.
 * Progress reports change counters and queue one redraw, and the final report restores the bar,
 * refreshes the labels and the upper pane, and names what was left on disk. The module name leads
 * to everything else: its index and the names of its overview and detail screens.
 */
#include "app/Controller/Right/Bottom/ModuleBottomDetailController.hpp"

#include "app/AppModuleService.hpp"
#include "app/Controller/Right/Bottom/ModuleBottomOverviewController.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/ModuleTopDetailController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"
#include "app/Duplicate/DuplicateLastCopies.hpp"
#include "app/TwinTicks.hpp"
#include "app/UIInfo.hpp"
#include "app/UsageEvent.hpp"
#include "app/UsageReporter.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/ProgressIndicator.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/dispatch/DispatchQueue.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Shows a modal warning, so the caller goes on only after the user has closed it.
void tellUser(const std::string& text) {
    Alert alert;
    alert.messageText = UIUtil::localizedString("ERROR");
    alert.informativeText = text;
    alert.alertStyle = AlertStyle::warning;
    alert.addButton(UIUtil::localizedString("OK"));
    alert.runModal();
}

// The engine holds its receiver for the length of a clean; the screen belongs to its container,
// so the engine gets this stand-in, which forwards while the screen is there.
class CleanReports : public CleanProtocol {
public:
    CleanReports(ModuleBottomDetailController* screen, std::weak_ptr<bool> alive)
        : screen_(screen), alive_(std::move(alive)) {}

    void progress(const std::string& text, std::int64_t size) override {
        if (living()) screen_->progress(text, size);
    }
    void showPercent(float percent) override {
        if (living()) screen_->showPercent(percent);
    }
    void showRemoved(std::int64_t number) override {
        if (living()) screen_->showRemoved(number);
    }
    void changedSinceScan(const std::vector<std::string>& urls) override {
        if (living()) screen_->changedSinceScan(urls);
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
    // The screen is gone when the flag has been freed or when the destructor has set it to false.
    // The raw pointer may be used only after this test.
    bool living() const {
        auto a = alive_.lock();
        return a && *a;
    }
    ModuleBottomDetailController* screen_;
    std::weak_ptr<bool> alive_;
};

} // namespace

// moduleIndex and converName read controllerName because moduleName has been moved from, so
// controllerName must be declared before both in the class. "Junk File" gives "Junk File
// Overview".
ModuleBottomDetailController::ModuleBottomDetailController(std::string moduleName, Clean moduleClean)
    : controllerName(std::move(moduleName)),
      moduleIndex(RightSplitController::viewNameConvertViewNumber(controllerName)),
      converName(controllerName + " Overview"), moduleClean_(std::move(moduleClean)) {}

// Reports and queued redraws that outlive the screen see false here and drop out.
ModuleBottomDetailController::~ModuleBottomDetailController() {
    *alive_ = false;
}

void ModuleBottomDetailController::loadView() {
    auto* root = new View();
    bar = new QHBoxLayout(root);
    bar->setContentsMargins(24, 10, 24, 14);
    bar->setSpacing(12);
    backBtn = Button::pushButton("Back", root);
    backBtn->setFixedSize(90, 34);
    auto* labels = new QVBoxLayout();
    labels->setSpacing(2);
    totalSize = new TextField(root);
    totalSize->setMinimumHeight(22);
    selectItemNumberAndSizeLabel = new TextField(root);
    selectItemNumberAndSizeLabel->setMinimumHeight(20);
    labels->addWidget(totalSize);
    labels->addWidget(selectItemNumberAndSizeLabel);
    cleanProgressBar = new ProgressIndicator(ProgressIndicator::Style::bar, root);
    cleanProgressBar->setFixedHeight(4);
    cleanProgressBar->hide();
    cleanProgressLabel = new TextField(root);
    cleanProgressLabel->setMinimumHeight(16);
    cleanProgressLabel->hide();
    labels->addSpacing(2);
    labels->addWidget(cleanProgressBar);
    labels->addWidget(cleanProgressLabel);
    labels->addStretch(1);
    bar->addWidget(backBtn, 0, Qt::AlignTop);
    bar->addLayout(labels, 1);
    // Without a clean function both buttons stay null, which is why later code tests them before
    // use.
    if (moduleClean_) {
        reScanBtn = Button::pushButton(UIUtil::localizedString("Re-Scan"), root);
        reScanBtn->setFixedHeight(34);
        UIUtil::fitWidth(*reScanBtn, {"Re-Scan"}, UIInfo::nsMyUI("rescan_button_font"), 110);
        cleanBtn = Button::pushButton(UIUtil::localizedString("Clean"), root);
        cleanBtn->setFixedSize(140, 40);
        bar->addWidget(reScanBtn, 0, Qt::AlignTop);
        bar->addWidget(cleanBtn, 0, Qt::AlignTop);
    }
    setView(root);
}

void ModuleBottomDetailController::viewDidLoad() {
    RightBottomViewController::viewDidLoad();
    backBtn->setAction([this](Button& sender) { backClick(sender); });
    // loadView() may have left out these two buttons, while Back is expected in every bar.
    if (reScanBtn) reScanBtn->setAction([this](Button& sender) { reScanAction(sender); });
    if (cleanBtn) cleanBtn->setAction([this](Button& sender) { CleanClick(sender); });
}

void ModuleBottomDetailController::viewWillAppear() {
    RightBottomViewController::viewWillAppear();
    // Makes sure the controls exist before they are given their texts.
    view();
    backBtn->setTitle(UIUtil::localizedString("Back"));
    updateLabels();
    if (reScanBtn)
        UIUtil::setBtnAttribute(*reScanBtn, UIUtil::localizedString("Re-Scan"),
                                UIInfo::nsMyUI("rescan_button_font"));
    if (cleanBtn)
        UIUtil::setBtnAttribute(*cleanBtn, UIUtil::localizedString("Clean"),
                                UIInfo::nsMyUI("detail_scan_button_font"));
}

void ModuleBottomDetailController::updateLabels() {
    updateSizeView();
    updateSelectItemNumberAndSize();
}

void ModuleBottomDetailController::updateSizeView() {
    view();
    RightBottomViewController::updateSizeView(moduleIndex, *totalSize);
}

void ModuleBottomDetailController::updateSelectItemNumberAndSize() {
    view();
    RightBottomViewController::updateSelectItemNumberAndSize(moduleIndex, *selectItemNumberAndSizeLabel);
}

ModuleTopDetailController* ModuleBottomDetailController::topDetail() const {
    // Finds the upper half by name, such as "Clutter Detail"; the result is null when it is not
    // there or is not a module detail controller.
    return dynamic_cast<ModuleTopDetailController*>(
        RightSplitController::tabChild(rightTopTabSwitchController, controllerName + " Detail"));
}

void ModuleBottomDetailController::updateTopView() {
    if (auto* top = topDetail()) top->reloadData();
}

void ModuleBottomDetailController::backClick(Button&) {
    // Returns to the overview of the same module. The event is logged even when there is no tab
    // switch to move.
    if (rightBottomTabSwitchController)
        rightBottomTabSwitchController->transitionDetailOrOverview(converName, TransitionOptions::slideRight);
    UsageReporter::logEvent(UsageEvent::backButton, UsageEvent::getBackButtonName(moduleIndex));
}

void ModuleBottomDetailController::reScanAction(Button&) {
    if (rightBottomTabSwitchController) {
        // The overview is brought in first and then found by name to start its scan, so the user
        // sees the scan from its start.
        rightBottomTabSwitchController->transitionDetailOrOverview(converName, TransitionOptions::slideRight);
        if (auto* overview = dynamic_cast<ModuleBottomOverviewController*>(
                RightSplitController::tabChild(rightBottomTabSwitchController, converName)))
            overview->scan();
    }
    UsageReporter::logEvent(UsageEvent::rescanButton, UsageEvent::getReScanButtonName(moduleIndex));
}

void ModuleBottomDetailController::CleanClick(Button&) {
    // The questions and the plan read the ticks the user gave, those still on their way to a
    // file's other rows included.
    TwinTicks::landAll(moduleIndex);
    // The tests run from left to right: the user is asked only if this bar can clean, and
    // mayClean() is reached only after cleanModule() has agreed.
    if (moduleClean_ && reScanBtn && cleanBtn && cleanModule(moduleIndex) && mayClean()) {
        // Every report of a clean that starts comes later, on the main queue; one that does not
        // start leaves this screen as it is.
        itemsRemoved_ = 0;
        removedSoFar_ = 0;
        shareDone_ = 0;
        // True means that the clean has started. The counters are already zero by then, so the
        // first progress line does not show the numbers of the clean before.
        if (moduleClean_(std::make_shared<CleanReports>(this, alive_))) {
            // The Clean button has to be disabled from here until the end, because a queued redraw
            // takes an enabled button to mean that the clean is over.
            cleaning(*reScanBtn, *cleanBtn, *totalSize);
            showCleanProgress();
        } else
            tellUser(UIUtil::localizedString("The scan is still running. Clean when it has finished."));
    }
    // The click is logged whether the clean started, was cancelled or was refused.
    UsageReporter::logEvent(UsageEvent::cleanButton, UsageEvent::getCleanButtonName(moduleIndex));
}

// Each report counts as one item; its text and size are not used.
void ModuleBottomDetailController::progress(const std::string&, std::int64_t) {
    ++itemsRemoved_;
    cleanProgressChanged();
}

void ModuleBottomDetailController::processed(const std::string&, std::int64_t) {}

void ModuleBottomDetailController::showPercent(float percent) {
    // Despite the name this is a share from 0 to 1: 0.25 shows as 25%.
    shareDone_ = percent;
    cleanProgressChanged();
}

void ModuleBottomDetailController::showRemoved(std::int64_t number) {
    // The larger number is kept, so a late, lower report cannot make the count go back.
    removedSoFar_ = std::max(removedSoFar_, number);
    cleanProgressChanged();
}

void ModuleBottomDetailController::changedSinceScan(const std::vector<std::string>& urls) {
    // Only the number is kept; done() subtracts it from the failures and resets it.
    changedSinceScan_ = urls.size();
}

void ModuleBottomDetailController::cleanProgressChanged() {
    // Many reports share one redraw: while one is queued, later reports only change the counters,
    // and the queued block reads their newest values.
    if (cleanProgressPending_) return;
    cleanProgressPending_ = true;
    DispatchQueue::main().async([this, alive = std::weak_ptr<bool>(alive_)] {
        // Tested before any member is touched, since the screen may have been destroyed while the
        // block waited.
        if (auto a = alive.lock(); !a || !*a) return;
        cleanProgressPending_ = false;
        // A clean that has ended shows its own end.
        if (cleanBtn && !cleanBtn->isEnabled()) showCleanProgress();
    });
}

void ModuleBottomDetailController::showCleanProgress() {
    // A bar built by another loadView() may have no progress controls.
    if (!cleanProgressBar || !cleanProgressLabel) return;
    const float done = std::clamp(shareDone_, 0.0f, 1.0f);
    // Rounded down: 100% only once everything is done.
    const long share = static_cast<long>(std::floor(done * 100));
    std::string removed = UIUtil::localizedString("Items removed: %@");
    // Items are counted here from progress() and also reported as a total through showRemoved();
    // the larger is shown, so 3 and 5 give 5. A translation without the placeholder is shown as it
    // is.
    if (auto at = removed.find("%@"); at != std::string::npos)
        removed.replace(at, 2, std::to_string(std::max(itemsRemoved_, removedSoFar_)));
    std::string text = std::to_string(share) + "% · " + removed;
    cleanProgressBar->show();
    cleanProgressLabel->show();
    // The bar moves by tenths of a percent, so a large folder's share shows as it goes.
    const long bar = static_cast<long>(std::floor(done * 1000));
    // Skips the work when nothing visible has changed. A share of 0.4567 gives 45% and bar step
    // 456; at 0.4572 the text is the same, but step 457 still redraws.
    if (text == shownProgress_ && bar == shownBar_) return;
    shownProgress_ = std::move(text);
    shownBar_ = bar;
    // The bar takes a value from 0 to 100, so the share is scaled up.
    cleanProgressBar->setDoubleValue(done * 100.0);
    cleanProgressLabel->setStringValue(shownProgress_);
    UIUtil::setTextAttribute(*cleanProgressLabel, UIInfo::nsMyUI("select_numberAndsize_font"),
                             TextAlignment::left);
    // The reports of a clean keep the main queue full; a paint left to the event loop would wait
    // behind them until the clean is over.
    if (cleanProgressBar->isVisible()) {
        cleanProgressBar->repaint();
        cleanProgressLabel->repaint();
    }
}

void ModuleBottomDetailController::hideCleanProgress() {
    shownProgress_.clear();
    // Real steps run from 0 to 1000, so -1 matches none of them and the next clean draws its first
    // state even at 0%.
    shownBar_ = -1;
    if (cleanProgressBar) cleanProgressBar->hide();
    if (cleanProgressLabel) cleanProgressLabel->hide();
}
// Ignored unless a module overrides it; the same goes for finished().
void ModuleBottomDetailController::installFail(const std::string&) {}
void ModuleBottomDetailController::finished(bool, const std::vector<std::string>&) {}

void ModuleBottomDetailController::done(bool result, const std::vector<std::string>& errorFiles,
                                        std::int64_t number, std::int64_t size) {
    // Every module's end, whatever its own done() does.
    hideCleanProgress();
    // The two-argument done() takes the size first, the reverse of the order here. It is virtual,
    // so a module's own ending runs, and it does so before any warning holds up the screen.
    done(size, number);
    // What is still on disk must not pass for cleaned.
    const std::size_t changed = std::min(std::exchange(changedSinceScan_, 0), errorFiles.size());
    std::string text;
    if (errorFiles.size() > changed)
        text = UIUtil::localizedString("Items that could not be removed: ") +
               std::to_string(errorFiles.size() - changed);
    if (changed > 0)
        text += (text.empty() ? "" : "\n") +
                UIUtil::localizedString("Items left because they changed since the scan: ") +
                std::to_string(changed);
    // The general warning is left for a failed clean that names no files.
    if (!text.empty())
        tellUser(text);
    else if (!result)
        tellUser(UIUtil::localizedString("Some items could not be removed."));
}

void ModuleBottomDetailController::installErrorAndDeleteFile(const std::string& message, std::int64_t number,
                                                             std::int64_t size) {
    hideCleanProgress();
    // What was removed before the error goes through the usual ending, then the message is shown.
    done(size, number);
    tellUser(message);
}

void ModuleBottomDetailController::done(std::int64_t size, std::int64_t number) {
    view();
    hideCleanProgress();
    // Gives the buttons and the total their resting state, which also stops a redraw still in the
    // queue from showing progress again.
    if (reScanBtn && cleanBtn) cleanDone(*reScanBtn, *cleanBtn, *totalSize);
    updateSizeView();
    updateSelectItemNumberAndSize();
    updateTopView();
    // The user may have moved to another module during the clean. The labels are right by now, but
    // the selection reset and the clean-done screen are left for the module on show.
    if (!determineCurrentView(moduleIndex)) return;
    if (auto* top = topDetail()) top->cannelSelectAllDetail();
    if (rightBottomTabSwitchController) {
        if (auto* split = dynamic_cast<RightSplitController*>(rightBottomTabSwitchController->parent()))
            split->cleanDoneViewTransition(true, moduleIndex, size, number);
    }
}

// Asks a special question when the ticks would take every copy in some groups, and the usual one
// otherwise. True lets the clean go ahead, false stops it. The groups are read by moduleIndex,
// while the module argument goes only to the usual question.
bool ModuleBottomDetailController::cleanGroupsModule(std::int64_t module,
                                                     const WholeGroupsQuestion::Texts& texts,
                                                     bool tickEveryItem, CleanPlan::Groups kind) {
    auto& modules = AppModuleService::appModules();
    auto* categories = static_cast<std::size_t>(moduleIndex) < modules.size()
                           ? &modules[static_cast<std::size_t>(moduleIndex)].categories
                           : nullptr;
    // A pointer to the stored list, not a copy, so that the answers below change the real ticks.
    // It is null when the index is past the end or the categories are not set.
    std::vector<Category>* all = categories && *categories ? &**categories : nullptr;
    const std::vector<std::size_t> losing =
        all ? DuplicateLastCopies::groupsLosingEveryCopy(*all, kind) : std::vector<std::size_t>{};
    // The class name in the call matters: an override of cleanModule() may call this method, and a
    // virtual call would then come back here without end.
    if (losing.empty()) return ModuleBottomDetailController::cleanModule(module);
    switch (WholeGroupsQuestion::ask(losing.size(), texts)) {
    case WholeGroupsQuestion::Answer::keepFirst:
        // Unticks are made in the stored list, so the clean that follows leaves the first copy of
        // each losing group.
        DuplicateLastCopies::keepFirstCopy(*all, losing, kind);
        break;
    case WholeGroupsQuestion::Answer::removeAll:
        // Without tickEveryItem the ticks stay as the user gave them, so there is nothing to
        // refresh.
        if (!tickEveryItem) return true;
        DuplicateLastCopies::tickEveryCopy(*all, losing);
        break;
    case WholeGroupsQuestion::Answer::cancel:
        // Nothing has been changed yet, so the ticks stay as they were.
        return false;
    }
    // Reached only after an answer that changes ticks; the label and the pane are brought into
    // line before the clean starts.
    updateSelectItemNumberAndSize();
    updateTopView();
    return true;
}
