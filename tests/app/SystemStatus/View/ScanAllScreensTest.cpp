// The scan of all modules from the dashboard, offscreen in the real frame over the sample home:
// the rows, each module's end handed to its own screens exactly once, the steps reaching only the
// module on screen, the rows passed over, Re-Scan, and the eight real scans end to end.
#include "app/AppModuleService.hpp"
#include "app/CleanProtocol.hpp"
#include "app/Controller/Left/LeftTableViewController.hpp"
#include "app/Controller/MainStoryboard.hpp"
#include "app/Controller/Right/Bottom/ModuleBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/ModuleBottomOverviewController.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/Bottom/SystemStatus/StatusBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/SystemStatus/StatusBottomOverviewController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/ModuleTopOverviewController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"
#include "app/Controller/Right/Top/SystemStatus/StatusTopDetailController.hpp"
#include "app/Controller/RootViewController.hpp"
#include "app/Controller/mainWindowController.hpp"
#include "app/FolderInfo.hpp"
#include "app/ModuleCleanService.hpp"
#include "app/SystemStatus/SystemStatusService.hpp"
#include "app/SystemStatus/View/SystemStatusCategoryDD.hpp"
#include "app/SystemStatus/View/SystemStatusCellView.hpp"
#include "app/View/UIUtil.hpp"
#include "app/VolumeInfo.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/ProgressIndicator.hpp"
#include "platform/appkit/TabViewController.hpp"
#include "platform/appkit/TableView.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/URL.hpp"
#include "tests/app/View/FrameSupport.hpp"
#include "tests/app/View/ScreensSupport.hpp"
#include "tests/support/SampleHome.hpp"
#include "tests/support/TempRoot.hpp"

#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>

namespace {

// Positions in appModules() mapped to the keys that build tab names (key + " Overview", key + "
// Detail") and index scanDict. Position 0 is absent because it holds the dashboard's own rows.
// allStarted() compares the number of held scans with the size of this map, so an entry whose scan
// never starts makes that wait fail.
const std::map<std::int64_t, std::string> modules = {
    {2, "Junk File"}, {3, "Clutter"},   {4, "LargeAndOld File"}, {6, "Duplicate"},
    {7, "Similar"},   {8, "Uninstall"}, {10, "Extensions"},      {11, "Privacy"}};

// Stands in for the desktop: running applications are whatever a test puts in the list, and
// opening or selecting a file reports success without doing anything.
struct ScriptedApplications : Workspace {
    std::vector<RunningApplication> running;
    std::vector<RunningApplication> runningApplications() override { return running; }
    bool open(const std::string&) override { return true; }
    bool selectFile(const std::string&, const std::string&) override { return true; }
};

// The scan works on process-wide state: the module list, scanStatus, scanDict, the per-module scan
// functions and the shared Workspace. SetUp() puts test values there and TearDown() takes them out
// in an order that matters, so new shared state needs a step in both.
class ScanAllScreensTest : public screens::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        TabViewController::setSlideDuration(0);
        // Blocks left on the main queue run now, before the volumes, the module list and the scan
        // states they might touch are replaced.
        MainQueue::drain();
        VolumeInfo::resetVolumesForTesting();
        sample = SampleHome::make(temp.path());
        std::string error;
        auto shipped = screens::shippedModules(error);
        ASSERT_TRUE(shipped) << error;
        saved = AppModuleService::appModules();
        AppModuleService::appModules() = *shipped;
        screens::resetScanStates();
        auto scripted = std::make_unique<ScriptedApplications>();
        // The raw pointer is taken before the move, since setShared() takes over the object. It
        // lets a test change the running list later and is valid only while this Workspace stays
        // the shared one.
        applications = scripted.get();
        Workspace::setShared(std::move(scripted));
    }
    // Order matters: a running scan ends first, then the window goes, then the blocks that closing
    // queued are run, and only then are the scan functions, states and module list put back. A
    // test that holds scans should give all their ends itself, or the wait here lasts its full 120
    // seconds.
    void TearDown() override {
        // Nothing of a scan may outlive the test's root.
        if (SystemStatusService::scanStatus == 1)
            MainQueue::drainUntil([] { return SystemStatusService::scanStatus != 1; },
                                  std::chrono::seconds(120));
        // The window is a raw pointer obtained from the controller, so it is closed before the
        // controller is destroyed. It is null in a test that never opened one.
        if (window) window->close();
        controller.reset();
        MainQueue::drain();
        // The functions set by a test capture the fixture or counters local to the test body by
        // reference, so they must not stay registered after it.
        for (const auto& [position, key] : modules)
            SystemStatusService::setModuleScan(position, {});
        screens::resetScanStates();
        AppModuleService::appModules() = saved;
        VolumeInfo::resetVolumesForTesting();
        ScreenTest::TearDown();
    }
    // Scans that hold their end until the test gives it.
    void holdScans() {
        // Each module's scan is replaced by one that stores its three callbacks and returns at
        // once, so the module counts as running until end() is called. The init-capture copies
        // position, because a structured binding cannot be captured by name before C++20.
        for (const auto& [position, key] : modules)
            SystemStatusService::setModuleScan(
                position, [this, position = position](auto progress, auto percent, auto done) {
                    // The lock lets scans start on a thread other than the one running the test.
                    // Storing by position means a module started twice still takes one entry, with
                    // the newer callbacks replacing the older.
                    std::lock_guard lock(mutex);
                    held[position] = {progress, percent, done};
                });
    }
    // Keeps the main queue running while it waits, since starting a scan may depend on blocks
    // there. False means that not all eight positions registered in time, so callers assert the
    // result before they use held.
    bool allStarted() {
        return MainQueue::drainUntil([this] {
            std::lock_guard lock(mutex);
            return held.size() == modules.size();
        });
    }
    // Calls done with the mutex held, and std::mutex is not recursive, so done must not start a
    // held scan on the same thread. The entry stays in held: a second call for one position would
    // deliver a second end. A position that never started throws from at().
    void end(std::int64_t position) {
        std::lock_guard lock(mutex);
        held.at(position).done();
    }
    // Must come after SetUp() has installed the module list. The fixed size keeps the layout and
    // the screenshots the same between runs, and events are processed before the screens are
    // looked up.
    void openWindow() {
        controller = MainStoryboard::instantiateMainWindow();
        window = controller->contentWindow();
        window->resize(1080, 720);
        controller->showWindow();
        QApplication::processEvents();
        auto* root = dynamic_cast<RootViewController*>(window->contentViewController());
        split = screens::rightSplit(*root);
        left = screens::leftList(*root);
        topDetail = dynamic_cast<StatusTopDetailController*>(topChild("System Status Detail"));
        bottomDetail = dynamic_cast<StatusBottomDetailController*>(bottomChild("System Status Detail"));
        dashboard = dynamic_cast<StatusBottomOverviewController*>(bottomChild("System Status Overview"));
        ASSERT_TRUE(split && left && topDetail && bottomDetail && dashboard);
    }
    // Top and bottom tabs share one name-to-index table, so one name gives the matching halves of
    // a screen through topChild() and bottomChild(). An unknown name throws from at() instead of
    // returning null.
    ViewController* topChild(const std::string& name) const {
        return split->rightTopController->child(std::size_t(RightSplitController::tabChildrenDict.at(name)));
    }
    ViewController* bottomChild(const std::string& name) const {
        return split->rightBottomController->child(
            std::size_t(RightSplitController::tabChildrenDict.at(name)));
    }
    ModuleBottomOverviewController* overview(const std::string& key) const {
        return dynamic_cast<ModuleBottomOverviewController*>(bottomChild(key + " Overview"));
    }
    // The dashboard's rows are the categories of the module at position 0. This is a reference
    // into the live list, so it must not be kept across a replacement of appModules() or of those
    // categories.
    std::vector<Category>& rows() { return *AppModuleService::appModules()[0].categories; }
    // The row is scrolled into sight and events are processed before its view is requested, so
    // lower rows can be checked too. The result is null if the view is not a SystemStatusCellView.
    SystemStatusCellView* cell(std::int64_t row) {
        topDetail->categoryView->scrollRowToVisible(row);
        QApplication::processEvents();
        return dynamic_cast<SystemStatusCellView*>(topDetail->categoryView->view(row));
    }
    // Blocks on the main queue can cause Qt events, and handling those can queue more blocks,
    // hence the second drain. Without it a check could read a screen halfway through an update.
    void settle() {
        MainQueue::drain();
        QApplication::processEvents();
        MainQueue::drain();
    }
    // Checks only that the image could be written; nothing is compared with a reference picture.
    void shoot(const std::string& name) {
        QApplication::processEvents();
        EXPECT_TRUE(window->grab().save(QString::fromStdString(screens::screenshotPath(name).string())));
    }

    // The callbacks one scan received: progress takes a file and a size, percent takes a step, and
    // done reports the end. Keeping them lets a test send each at a moment of its choosing.
    struct Held {
        SystemStatusService::Progress progress;
        std::function<void(float)> percent;
        std::function<void()> done;
    };
    TempRoot temp;
    SampleHome sample;
    std::vector<Module> saved;
    ScriptedApplications* applications = nullptr;
    // Guards held, which the scan functions fill and the test body reads.
    std::mutex mutex;
    std::map<std::int64_t, Held> held;
    std::unique_ptr<mainWindowController> controller;
    Window* window = nullptr;
    RightSplitController* split = nullptr;
    LeftTableViewController* left = nullptr;
    StatusTopDetailController* topDetail = nullptr;
    StatusBottomDetailController* bottomDetail = nullptr;
    StatusBottomOverviewController* dashboard = nullptr;
};

} // namespace

// The module on screen when its scan ends takes its results (scanDone); every other module takes
// the quiet end look (systemScanDone); never both. In French the two looks read apart.
TEST_F(ScanAllScreensTest, EachModuleEndReachesItsOwnScreensExactlyOnce) {
    holdScans();
    openWindow();
    for (const auto& [position, key] : modules)
        overview(key)->hasShow = true;
    dashboard->scanBtn->performClick();
    ASSERT_TRUE(allStarted());
    settle();
    EXPECT_EQ(split->currentRightTopController, "System Status Detail");
    // scanStatus and the entries of scanDict use the same values: 1 while running and -1 once
    // ended. An entry that has not scanned since the reset stays 0.
    EXPECT_EQ(SystemStatusService::scanStatus, 1);
    EXPECT_FALSE(bottomDetail->scanBtn->isEnabled());
    for (const auto& [key, state] : SystemStatusService::scanDict)
        EXPECT_EQ(state, 1) << key;
    for (std::int64_t row = 0; row < 8; ++row) {
        auto* c = cell(row);
        ASSERT_TRUE(c) << row;
        EXPECT_TRUE(c->progressIndicator->isVisibleTo(c)) << row;
        EXPECT_FALSE(c->categoryReviewBtn->isVisibleTo(c)) << row;
        EXPECT_EQ(c->moduleIndex, SystemStatusCategoryDD::moduleIndexOfRow(row));
    }
    {
        std::lock_guard lock(mutex);
        held.at(2).progress("file:///Users/someone/Library/Caches/com.example/cache.db", 10);
    }
    settle();
    EXPECT_EQ(bottomDetail->descptionLabel->stringValue(),
              "/Users/someone/Library/Caches/com.example/cache.db");
    // Positions 2 and 8 end while the dashboard's detail is on screen. Row 0 is position 2, so its
    // spinner gives way to the Review button, while row 1 still spins and the whole scan stays at
    // 1.
    end(2);
    end(8);
    settle();
    EXPECT_EQ(SystemStatusService::scanStatus, 1) << "two of eight ended";
    EXPECT_FALSE(cell(0)->progressIndicator->isVisibleTo(cell(0)));
    EXPECT_TRUE(cell(0)->categoryReviewBtn->isVisibleTo(cell(0)));
    EXPECT_TRUE(cell(1)->progressIndicator->isVisibleTo(cell(1)));
    shoot("scan-all-running.png");

    // The language changes between ends on purpose. A title set by an earlier end keeps its
    // English "Review", and a title set from now on is French, so each button shows which end look
    // set it and when.
    UIUtil::languageBundle = screens::languageFolder("fr");
    left->moduleView->userSelectRow(3); // Clutter on screen
    settle();
    // Positions 2 and 8 are left out because they have already had their end; calling end() again
    // would send another and spoil the exactly-once check.
    for (const auto& [position, key] : modules) {
        if (position != 2 && position != 8) end(position);
    }
    ASSERT_TRUE(MainQueue::drainUntil([] { return SystemStatusService::scanStatus == -1; }));
    settle();
    for (const auto& [key, state] : SystemStatusService::scanDict)
        EXPECT_EQ(state, -1) << key;
    EXPECT_EQ(split->currentRightTopController, "Clutter Detail");
    EXPECT_EQ(overview("Clutter")->scanBtn->title(), "Examiner") << "its own end, once";
    for (const auto& [position, key] : modules) {
        if (position == 3) continue;
        // Junk File and Uninstaller ended before the language changed.
        const bool earlier = position == 2 || position == 8;
        EXPECT_EQ(overview(key)->scanBtn->title(), earlier ? "Review" : "Voir les résultats") << key;
    }
    for (const Category& row : rows())
        EXPECT_EQ(row.state, SystemStatusCategoryDD::ended) << row.title;
    EXPECT_TRUE(bottomDetail->scanBtn->isEnabled());
    EXPECT_EQ(bottomDetail->progressView->doubleValue(), 1.0);
    EXPECT_EQ(bottomDetail->descptionLabel->stringValue(), "Analyse terminée");
}

// A module's steps reach its own overview only while it is the module on screen; the bar counts
// every step, each module's share held to its whole.
TEST_F(ScanAllScreensTest, StepsReachOnlyTheModuleOnScreen) {
    holdScans();
    openWindow();
    dashboard->scanBtn->performClick();
    ASSERT_TRUE(allStarted());
    settle();
    auto* junk = dynamic_cast<ModuleTopOverviewController*>(topChild("Junk File Overview"));
    auto* clutter = dynamic_cast<ModuleTopOverviewController*>(topChild("Clutter Overview"));
    ASSERT_TRUE(junk && clutter);
    // Sends one step as the module's scan would. The value is an increment for the bar's total,
    // not a position on the bar.
    auto step = [this](std::int64_t position, float value) {
        std::lock_guard lock(mutex);
        held.at(position).percent(value);
    };
    step(2, 0.5f);
    settle();
    EXPECT_EQ(junk->per, 0) << "System Status on screen";
    EXPECT_GT(bottomDetail->progressView->doubleValue(), 0);

    // Row numbers in the left list equal module positions, so row 2 is Junk File. Its per reads
    // 0.5 and not 1.0, which shows that the step sent while the dashboard was on screen was not
    // kept for later.
    left->moduleView->userSelectRow(2);
    settle();
    step(2, 0.5f);
    step(3, 0.5f);
    settle();
    EXPECT_FLOAT_EQ(junk->per, 0.5f);
    EXPECT_EQ(clutter->per, 0);
    // Three steps of 0.5 have been sent, one for Junk File before the switch and one for each
    // module after it, so the total is 1.5 although only one of them reached an overview.
    EXPECT_FLOAT_EQ(bottomDetail->totalPercent, 1.5f);
    // Neither 9 nor 0 is a position in modules, yet both values still count in the total: 1.5 +
    // 0.25 + 0.25 = 2.0.
    bottomDetail->showPercent(0.25f, 9);
    bottomDetail->showPercent(0.25f, 0);
    EXPECT_FLOAT_EQ(bottomDetail->totalPercent, 2.0f);
    // However many steps a module sends, the bar stays within its share until the end.
    for (int i = 0; i < 100; ++i)
        step(3, 1.0f);
    settle();
    // Each of the eight modules owns one eighth of the bar. Only Junk File and Clutter have sent
    // scan steps, so the bar may reach at most 2/8 = 0.25, though Clutter alone has sent 100.5.
    // The 1e-9 allows for rounding.
    EXPECT_LE(bottomDetail->progressView->doubleValue(), 2.0 / 8 + 1e-9);
    for (const auto& [position, key] : modules)
        end(position);
    ASSERT_TRUE(MainQueue::drainUntil([] { return SystemStatusService::scanStatus == -1; }));
}

// The scan of all modules sets each overview's scale as the overview's own Scan does, so a module
// on screen reads 100% only at its end and its share of the bar fills with its steps.
TEST_F(ScanAllScreensTest, TheScanOfAllModulesSetsEachOverviewsScale) {
    holdScans();
    openWindow();
    const char* scaled[] = {"Junk File", "Clutter", "Duplicate", "Similar", "Uninstall", "Extensions"};
    for (const char* key : scaled) {
        auto* top = dynamic_cast<ModuleTopOverviewController*>(topChild(std::string(key) + " Overview"));
        ASSERT_TRUE(top) << key;
        // A negative marker no scan should set: if the scan of all modules leaves an overview's
        // scale alone, the check for a value above 0 fails.
        top->percentScale = -7;
    }
    dashboard->scanBtn->performClick();
    ASSERT_TRUE(allStarted());
    settle();
    for (const char* key : scaled) {
        auto* top = dynamic_cast<ModuleTopOverviewController*>(topChild(std::string(key) + " Overview"));
        // The value set by the scan of all modules is saved before setScanScale() overwrites it.
        // Equal values before and after mean both ways of starting work out the same scale.
        const float set = top->percentScale;
        EXPECT_GT(set, 0) << key;
        // What the overview's own start of a scan takes now.
        top->setScanScale();
        EXPECT_FLOAT_EQ(top->percentScale, set) << key;
    }
    for (const auto& [position, key] : modules)
        end(position);
    ASSERT_TRUE(MainQueue::drainUntil([] { return SystemStatusService::scanStatus == -1; }));
}

// Privacy is passed over while a browser runs, and says so; the scan still finishes, and Re-Scan
// starts every module again.
TEST_F(ScanAllScreensTest, APassedOverRowCountsAsEndedAndReScanStartsAgain) {
    int privacyScans = 0;
    for (const auto& [position, key] : modules)
        SystemStatusService::setModuleScan(position,
                                           [position = position, &privacyScans](auto, auto, auto done) {
                                               if (position == 11) ++privacyScans;
                                               // The end goes through the main queue rather than
                                               // being called directly, so the start of the scan
                                               // returns before any end arrives, as with a scan
                                               // that takes time.
                                               DispatchQueue::main().async(done);
                                           });
    openWindow();
    dashboard->scanBtn->performClick();
    ASSERT_TRUE(MainQueue::drainUntil([] { return SystemStatusService::scanStatus == -1; }));
    settle();
    EXPECT_EQ(privacyScans, 1);

    applications->running = {{40, "Safari"}};
    bottomDetail->scanBtn->performClick();
    // Read straight after the click, before the main queue is drained. The replaced scans deliver
    // their ends through that queue, so this sees the state Re-Scan sets at its start: button off
    // and bar back to 0.
    EXPECT_FALSE(bottomDetail->scanBtn->isEnabled());
    EXPECT_EQ(bottomDetail->progressView->doubleValue(), 0);
    ASSERT_TRUE(MainQueue::drainUntil([] { return SystemStatusService::scanStatus == -1; }));
    settle();
    EXPECT_EQ(privacyScans, 1) << "not started while a browser runs";
    EXPECT_EQ(SystemStatusService::scanDict["Privacy"], -1) << "from the first scan";
    // Row 7 is Privacy. Passing it over is recorded in the row's state and leaves scanDict
    // untouched, so scanDict alone cannot tell a skipped module from one that has just ended.
    EXPECT_EQ(rows()[7].state, SystemStatusCategoryDD::skippedBrowser);
    EXPECT_EQ(cell(7)->categoryDescription->stringValue(), "Skipped: a browser is open");
    EXPECT_TRUE(cell(7)->categoryReviewBtn->isVisibleTo(cell(7)));
    EXPECT_TRUE(bottomDetail->scanBtn->isEnabled());

    applications->running.clear();
    bottomDetail->scanBtn->performClick();
    ASSERT_TRUE(MainQueue::drainUntil([] { return SystemStatusService::scanStatus == -1; }));
    // The count is 2 after three scans: the first and the third ran Privacy, the second passed it
    // over.
    EXPECT_EQ(privacyScans, 2);
    EXPECT_EQ(rows()[7].state, SystemStatusCategoryDD::ended);

    // Back to the overview; the dashboard's button now reviews the scan.
    bottomDetail->backBtn->performClick();
    settle();
    EXPECT_EQ(split->currentRightTopController, "System Status Overview");
    EXPECT_EQ(dashboard->scanBtn->title(), "Review");
}

// The eight real scans over the sample home: every row ends with what its module found, and a
// row's Review opens that module's results.
TEST_F(ScanAllScreensTest, TheEightScansOnTheSampleHome) {
    // No scan function is set here, so the modules' own scans run on the sample files; hence the
    // longer limit of 120 seconds.
    openWindow();
    dashboard->scanBtn->performClick();
    ASSERT_TRUE(MainQueue::drainUntil([] { return SystemStatusService::scanStatus == -1; },
                                      std::chrono::seconds(120)));
    settle();
    for (const auto& [key, state] : SystemStatusService::scanDict)
        EXPECT_EQ(state, -1) << key;
    const ByteCountFormatter bytes = UIUtil::byteCountFormatter();
    // Kept for the check after the loop. With an empty sample home the comparisons of totals could
    // all pass on zeros, so Junk File must have found something.
    std::int64_t junk = 0;
    for (std::int64_t row = 0; row < 8; ++row) {
        const std::int64_t position = SystemStatusCategoryDD::moduleIndexOfRow(row);
        std::int64_t sum = 0;
        for (const Category& category : *AppModuleService::appModules()[std::size_t(position)].categories)
            sum += category.size;
        if (position == 2) junk = sum;
        auto* c = cell(row);
        ASSERT_TRUE(c);
        // Each row shows the total the module's own bar shows (Large & Old counts a file in two
        // buckets once); a module whose bar shows none, its categories' sum.
        const std::string key = RightSplitController::viewNumberConvertViewName(static_cast<int>(position));
        auto* bar = dynamic_cast<ModuleBottomDetailController*>(bottomChild(key + " Detail"));
        if (bar) {
            // These screens have not been opened in this test, so the view is requested before
            // updateSizeView() writes the totals of the scan just ended into it.
            bar->view();
            bar->updateSizeView();
        }
        if (bar && bar->totalSize && !bar->totalSize->stringValue().empty()) {
            // The two labels differ by a suffix: a row reading "5 KB" matches a bar reading "5 KB
            // in Total".
            EXPECT_EQ(c->categorySize->stringValue() + " in Total", bar->totalSize->stringValue())
                << modules.at(position);
        } else {
            EXPECT_EQ(c->categorySize->stringValue(), bytes.string(sum)) << modules.at(position);
        }
        EXPECT_TRUE(c->categorySize->isVisibleTo(c));
        EXPECT_EQ(rows()[std::size_t(row)].state, SystemStatusCategoryDD::ended);
    }
    EXPECT_GT(junk, 0) << "the sample home has junk";
    shoot("scan-all-done.png");

    cell(0)->categoryReviewBtn->performClick();
    settle();
    EXPECT_EQ(left->currentRow, 2);
    EXPECT_EQ(split->currentRightTopController, "Junk File Detail");
}

namespace {
// Receives the clean's callbacks and remembers only that it ended, either through done() or
// through installErrorAndDeleteFile(). The test waits on this flag so that the clean does not run
// on past it.
struct SilentCleanScreen : CleanProtocol {
    bool ended = false;
    void progress(const std::string&, std::int64_t) override {}
    void showPercent(float) override {}
    void done(bool, const std::vector<std::string>&, std::int64_t, std::int64_t) override { ended = true; }
    void installErrorAndDeleteFile(const std::string&, std::int64_t, std::int64_t) override { ended = true; }
    void installFail(const std::string&) override {}
    void processed(const std::string&, std::int64_t) override {}
    void finished(bool, const std::vector<std::string>&) override {}
};
} // namespace

// A module whose clean is running is not scanned: its row says why, its own state stays, and the
// scan still finishes.
TEST_F(ScanAllScreensTest, AModuleBeingCleanedIsPassedOverAndSaysSo) {
    int laoScans = 0;
    for (const auto& [position, key] : modules)
        SystemStatusService::setModuleScan(position, [position = position, &laoScans](auto, auto, auto done) {
            if (position == 4) ++laoScans;
            DispatchQueue::main().async(done);
        });
    openWindow();
    // A real file of 3 bytes under the temporary root, matching the size given to the row and the
    // category, so the clean works on something that exists and stays inside the test's own
    // folder.
    const auto file = temp.writeFile("/Users/Shared/old.bin", 3);
    auto row = std::make_shared<FolderInfo>(0, "old.bin", ImageHandle(), 3, ColorState::white(), false,
                                            Date::distantPast(), URL::fileURLWithPath(file.string()), false,
                                            std::vector<std::shared_ptr<FolderInfo>>{}, false, 1);
    Category ticked;
    ticked.files = {row};
    ticked.size = 3;
    ticked.state = 1;
    // Position 4 is given one category with one file, replacing its shipped categories, so that
    // cleanModule() has something to clean and returns true.
    AppModuleService::appModules()[4].categories = std::vector<Category>{ticked};
    auto screen = std::make_shared<SilentCleanScreen>();
    ASSERT_TRUE(ModuleCleanService::cleanModule(4, screen));
    // The clean counts as running until its end has been handled on the main queue.
    ASSERT_TRUE(ModuleCleanService::isCleaning(4));
    topDetail->view();
    // The scan is started directly, with no drain since the clean began. Draining first could let
    // the clean finish, and module 4 would then be scanned like the others.
    topDetail->scan();
    ASSERT_TRUE(MainQueue::drainUntil([] { return SystemStatusService::scanStatus == -1; }));
    // The scan and the clean end independently, so both are awaited; the file and the screen must
    // last until the clean is over.
    ASSERT_TRUE(MainQueue::drainUntil([&] { return screen->ended; }));
    settle();
    EXPECT_EQ(laoScans, 0);
    // The entry keeps the 0 it was reset to in SetUp(), while Junk File, which did scan, reaches
    // -1. Row 2 stands for position 4 and carries the reason in its own state.
    EXPECT_EQ(SystemStatusService::scanDict["LargeAndOld File"], 0) << "it did not scan";
    EXPECT_EQ(SystemStatusService::scanDict["Junk File"], -1);
    EXPECT_EQ(rows()[2].state, SystemStatusCategoryDD::skippedCleaning);
    topDetail->reloadData();
    EXPECT_EQ(cell(2)->categoryDescription->stringValue(), "Skipped: being cleaned");
}
