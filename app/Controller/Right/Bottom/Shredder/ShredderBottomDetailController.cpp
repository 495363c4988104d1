/*
 * Runs one shred at a time. shredAction asks, marks the run and hands ShredService a RunReports
 * receiver, which moves reports to the main queue and drops those whose run is over. processed
 * gathers the reported items, and either finished or the watchReports timer leads to endRun, which
 * settles the list against them; installFail ends a run without settling. scanning, run_,
 * processed_ and lastReport_ are shared by these steps without a lock, so they must be touched on
 * the main queue only.
 */
#include "app/Controller/Right/Bottom/Shredder/ShredderBottomDetailController.hpp"

#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"
#include "app/Controller/Right/Top/Shredder/ShredderTopDetailController.hpp"
#include "app/ModuleCleanService.hpp"
#include "app/SettingInfo.hpp"
#include "app/Shredder/ShredService.hpp"
#include "app/UIInfo.hpp"
#include "app/UsageEvent.hpp"
#include "app/UsageReporter.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/TableView.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/HostPaths.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Warden's reports come on the connection's queue: this receiver moves each to the main queue
// and hands it on only while the screen is there and the run it belongs to is the one going on.
class RunReports : public CleanProtocol {
public:
    using Target = ShredderBottomDetailController;
    // currentRun gives the number of the run going on, or 0 between runs. It reads the screen's
    // fields, so it may be called only after alive has been checked.
    RunReports(Target* screen, std::weak_ptr<bool> alive, std::uint64_t run,
               std::function<std::uint64_t()> currentRun)
        : screen_(screen), alive_(std::move(alive)), run_(run), currentRun_(std::move(currentRun)) {}

    void progress(const std::string&, std::int64_t) override {}
    void showPercent(float) override {}
    void done(bool, const std::vector<std::string>&, std::int64_t, std::int64_t) override {}
    void installErrorAndDeleteFile(const std::string&, std::int64_t, std::int64_t) override {}
    void installFail(const std::string& error) override {
        post([error](Target& s) { s.installFail(error); });
    }
    void processed(const std::string& url, std::int64_t size) override {
        post([url, size](Target& s) { s.processed(url, size); });
    }
    void processing(const std::string& url) override {
        post([url](Target& s) { s.processing(url); });
    }
    void finished(bool result, const std::vector<std::string>& errorFiles) override {
        post([result, errorFiles](Target& s) { s.finished(result, errorFiles); });
    }

private:
    // The block copies what it needs instead of capturing this, so it still works when the
    // receiver has been released before the main queue gets to it.
    void post(std::function<void(Target&)> work) {
        DispatchQueue::main().async(
            [screen = screen_, alive = alive_, run = run_, current = currentRun_, work = std::move(work)] {
                // The alive test must come first, because current() reaches into the screen. When
                // run 1 has timed out and run 2 has started, a late report of run 1 finds 2 != 1
                // and is dropped.
                if (auto a = alive.lock(); !a || !*a || current() != run) return;
                work(*screen);
            });
    }
    Target* screen_;
    std::weak_ptr<bool> alive_;
    std::uint64_t run_;
    std::function<std::uint64_t()> currentRun_;
};

} // namespace

ShredderBottomDetailController::ShredderBottomDetailController() = default;

// Blocks still queued hold only a weak_ptr to this flag; they find it false or expired and leave
// the screen alone.
ShredderBottomDetailController::~ShredderBottomDetailController() {
    *alive_ = false;
}

void ShredderBottomDetailController::loadView() {
    auto* root = new View();
    auto* bar = new QHBoxLayout(root);
    bar->setContentsMargins(24, 10, 24, 14);
    bar->setSpacing(12);
    backBtn = Button::pushButton("Back", root);
    backBtn->setFixedSize(90, 34);
    auto* labels = new QVBoxLayout();
    labels->setSpacing(2);
    totalSize = new TextField(root);
    totalSize->setMinimumHeight(22);
    totalSize->setLineBreakMode(TextField::LineBreakMode::byTruncatingMiddle);
    // Hidden until a run has something to show: an item reported shredded, or the end text.
    totalSize->hide();
    selectItemNumberAndSizeLabel = new TextField(root);
    selectItemNumberAndSizeLabel->setMinimumHeight(20);
    labels->addWidget(totalSize);
    labels->addWidget(selectItemNumberAndSizeLabel);
    labels->addStretch(1);
    shredBtn = Button::pushButton("Shred", root);
    shredBtn->setFixedSize(140, 40);
    bar->addWidget(backBtn, 0, Qt::AlignTop);
    bar->addLayout(labels, 1);
    bar->addWidget(shredBtn, 0, Qt::AlignTop);
    setView(root);
}

void ShredderBottomDetailController::viewDidLoad() {
    RightBottomViewController::viewDidLoad();
    backBtn->setAction([this](Button& sender) { backClick(sender); });
    shredBtn->setAction([this](Button& sender) { shredAction(sender); });
}

void ShredderBottomDetailController::viewWillAppear() {
    RightBottomViewController::viewWillAppear();
    view();
    // The text of an earlier run goes at each appearance; during a run the next processed report
    // brings the label back.
    totalSize->setHidden(true);
    updateSelectItemAndTotalSize();
    backBtn->setTitle(UIUtil::localizedString("Back"));
    // The screen can appear again while a run goes on, so the title follows scanning instead of
    // being reset.
    setShredTitle(scanning ? "Shredding" : "Shred");
    updateShredButtonStatus();
}

void ShredderBottomDetailController::setShredTitle(const std::string& key) {
    UIUtil::setBtnAttribute(*shredBtn, UIUtil::localizedString(key),
                            UIInfo::nsMyUI("detail_scan_button_font"));
}

void ShredderBottomDetailController::backClick(Button&) {
    // Leaving does not end a run: scanning stays set and reports are still taken in.
    if (rightBottomTabSwitchController)
        rightBottomTabSwitchController->transitionDetailOrOverview("Shredder Overview",
                                                                   TransitionOptions::slideRight);
    UsageReporter::logEvent(UsageEvent::backButton, UsageEvent::getBackButtonName(ShredService::moduleIndex));
}

void ShredderBottomDetailController::updateSelectItemAndTotalSize() {
    view();
    const auto [files, folders] = ShredService::counts();
    selectItemNumberAndSizeLabel->setStringValue(
        std::to_string(files) + " " + UIUtil::localizedString("File") + " , " + std::to_string(folders) +
        " " + UIUtil::localizedString("Folder Selected"));
    UIUtil::setTextAttribute(*selectItemNumberAndSizeLabel, UIInfo::nsMyUI("select_size_font"),
                             TextAlignment::left);
}

void ShredderBottomDetailController::updateShredButtonStatus() {
    // The conditions are read when the block runs, not when it is queued, so several calls in a
    // row settle on the latest state. The isViewLoaded test keeps an early call from touching a
    // button that has not been built.
    DispatchQueue::main().async([this, alive = std::weak_ptr<bool>(alive_)] {
        if (auto a = alive.lock(); !a || !*a || !isViewLoaded()) return;
        shredBtn->setEnabled(!scanning && ShredService::sizing == 0 && ShredService::numberOfRows() > 0);
    });
}

void ShredderBottomDetailController::shredAction(Button&) {
    if (ShredService::numberOfRows() == 0) return;
    // A click that got through while the list was being added to or a run went on starts nothing.
    if (!scanning && ShredService::sizing == 0 &&
        UIUtil::dialogOKCancel(UIUtil::localizedString("Confirmation"),
                               UIUtil::localizedString(SettingInfo::valueOf("delete_shred_title")))) {
        setShredTitle("Shredding");
        scanning = true;
        // The run takes the module's turn, so quitting asks first while it goes on.
        ModuleCleanService::beginClean(ShredService::moduleIndex);
        // Set directly, because the queued change of updateShredButtonStatus would leave the
        // button live until a later turn of the main queue.
        shredBtn->setEnabled(false);
        processed_.clear();
        // The timeout counts from here; otherwise the first check would measure from an older
        // run's last report, or from the clock's zero point, and could end the new run at once.
        lastReport_ = std::chrono::steady_clock::now();
        // Counted up before use, so the first run is 1 and 0 stays free to mean that no run goes
        // on.
        const std::uint64_t run = ++run_;
        // run_ keeps its old number after a run has ended, so the lambda gives 0 once scanning is
        // false; that is what makes the receiver drop reports between runs.
        ShredService::shredWithDelegate(
            std::make_shared<RunReports>(this, alive_, run, [this] { return scanning ? run_ : 0; }));
        watchReports(run);
    }
    UsageReporter::logEvent(UsageEvent::cleanButton,
                            UsageEvent::getCleanButtonName(ShredService::moduleIndex));
}

// Looks again when the time without a report would be up, for as long as the run goes on.
void ShredderBottomDetailController::watchReports(std::uint64_t run) {
    // With a timeout of 60 s and the last report at 20 s, the check made at 60 s finds 40 s of
    // silence and sets the next one for 80 s, a wait of 20 s. The floor of zero covers a deadline
    // that has already passed.
    const auto due = lastReport_ + reportTimeout;
    const auto wait =
        std::max(std::chrono::steady_clock::duration::zero(), due - std::chrono::steady_clock::now());
    DispatchQueue::main().asyncAfter(wait, [this, alive = std::weak_ptr<bool>(alive_), run] {
        // A check left over from an ended run stops here and sets no further one, so old timers do
        // not pile up beside the new run's.
        if (auto a = alive.lock(); !a || !*a || !scanning || run_ != run) return;
        if (std::chrono::steady_clock::now() - lastReport_ >= reportTimeout) {
            endRun(UIUtil::localizedString("No report came from the shred for a minute. What was not "
                                           "reported shredded stays on the list."));
            return;
        }
        watchReports(run);
    });
}

void ShredderBottomDetailController::progress(const std::string&, std::int64_t) {}
void ShredderBottomDetailController::showPercent(float) {}
void ShredderBottomDetailController::done(bool, const std::vector<std::string>&, std::int64_t, std::int64_t) {
}
void ShredderBottomDetailController::installErrorAndDeleteFile(const std::string&, std::int64_t,
                                                               std::int64_t) {}

void ShredderBottomDetailController::installFail(const std::string& error) {
    // One beginClean must be met by one endClean, so a report that comes after the end does
    // nothing.
    if (!scanning) return;
    view();
    scanning = false;
    ModuleCleanService::endClean(ShredService::moduleIndex);
    setShredTitle("Shred");
    ShredService::shred.clear();
    ShredService::shredFolders.clear();
    updateShredButtonStatus();
    UIUtil::showError(UIUtil::localizedString("Warden could not be installed: ") + error);
}

void ShredderBottomDetailController::processed(const std::string& url, std::int64_t) {
    if (!scanning) return;
    view();
    // The url is kept as reported, since settle gets this set at the end; only the label uses the
    // readable path. Being a set, it holds an item reported twice once.
    processed_.insert(url);
    lastReport_ = std::chrono::steady_clock::now();
    totalSize->setHidden(false);
    totalSize->setStringValue(HostPaths::unresolve(ShredService::pathOf(url)));
    UIUtil::setTextAttribute(*totalSize, UIInfo::nsMyUI("select_size_font"), TextAlignment::left);
}

void ShredderBottomDetailController::processing(const std::string&) {
    // A long file under way: the chain is not silent.
    if (scanning) lastReport_ = std::chrono::steady_clock::now();
}

// The result and the error files are not used: endRun works out what is left from the items
// reported one by one.
void ShredderBottomDetailController::finished(bool, const std::vector<std::string>&) {
    if (scanning) endRun("");
}

// An empty problem means the run finished by Warden's own report; otherwise it is the text shown
// to the user at the end.
void ShredderBottomDetailController::endRun(const std::string& problem) {
    view();
    // Cleared before the rest, so that reports still queued are dropped and the button update
    // below can enable Shred again.
    scanning = false;
    ModuleCleanService::endClean(ShredService::moduleIndex);
    setShredTitle("Shred");
    // settle needs processed_ before it is cleared, and it has to run before the counts and the
    // button are refreshed, since those read the service's list.
    const ShredService::Outcome outcome = ShredService::settle(processed_);
    processed_.clear();
    // Both conditions count: a run that timed out shows the failure text even if nothing is left,
    // and so does a normal finish with one item left.
    const bool whole = outcome.left.empty() && problem.empty();
    totalSize->setHidden(false);
    totalSize->setStringValue(whole
                                  ? UIUtil::localizedString("Shred Done")
                                  : UIUtil::localizedString(SettingInfo::valueOf("delete_fail_shred_title")));
    UIUtil::setTextAttribute(*totalSize, UIInfo::nsMyUI("select_size_font"), TextAlignment::left);
    if (rightTopTabSwitchController) {
        const auto at = RightSplitController::tabChildrenDict.find("Shredder Detail");
        // When the page is not registered, is of another type or has no table yet, only the reload
        // is skipped; the run still ends in full.
        if (at != RightSplitController::tabChildrenDict.end())
            if (auto* page = dynamic_cast<ShredderTopDetailController*>(
                    rightTopTabSwitchController->child(static_cast<std::size_t>(at->second))))
                if (page->shredTableView) page->shredTableView->reloadData();
    }
    updateSelectItemAndTotalSize();
    updateShredButtonStatus();
    // If the user has moved to another module, the clean-done transition is left out, but the
    // error messages below still appear.
    if (determineCurrentView(ShredService::moduleIndex) && rightBottomTabSwitchController)
        if (auto* split = dynamic_cast<RightSplitController*>(rightBottomTabSwitchController->parent()))
            split->cleanDoneViewTransition(true, ShredService::moduleIndex, outcome.freedBytes,
                                           outcome.freedItems);
    // What is still on disk must not pass for shredded.
    if (!problem.empty())
        UIUtil::showError(problem);
    else if (!outcome.left.empty())
        UIUtil::showError(UIUtil::localizedString("Items that could not be shredded: ") +
                          std::to_string(outcome.left.size()));
}
