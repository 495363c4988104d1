// The System Status overview: the pies and legends it fills at each show, its refresh timers on
// the manual clock, the battery panel, and the Scan button below.
#include "app/AppModuleService.hpp"
#include "app/Controller/Left/LeftTableViewController.hpp"
#include "app/Controller/MainStoryboard.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/Bottom/RunningBrowserCheck.hpp"
#include "app/Controller/Right/Bottom/SystemStatus/StatusBottomOverviewController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"
#include "app/Controller/Right/Top/SystemStatus/StatusTopOverviewContoller.hpp"
#include "app/Controller/RootViewController.hpp"
#include "app/Controller/mainWindowController.hpp"
#include "app/SettingInfo.hpp"
#include "app/SystemStatusLegendCellView.hpp"
#include "app/SystemStatusService.hpp"
#include "app/SystemStatusTableView.hpp"
#include "app/UIInfo.hpp"
#include "app/UIUtil.hpp"
#include "app/VolumeInfo.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/ImageView.hpp"
#include "platform/appkit/ProgressIndicator.hpp"
#include "platform/appkit/TabViewController.hpp"
#include "platform/appkit/TableView.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Timer.hpp"
#include "platform/graphics/PieChartView.hpp"
#include "tests/app/screens/ScreensFixture.hpp"
#include "tests/app/screens/ScreensSupport.hpp"
#include "tests/support/TempRoot.hpp"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// Stands in for the desktop's workspace: it reports the applications a test has put in running,
// and it answers true to open and select requests without doing anything.
struct ScriptedApplications : Workspace {
    std::vector<RunningApplication> running;
    std::vector<RunningApplication> runningApplications() override { return running; }
    bool open(const std::string&) override { return true; }
    bool selectFile(const std::string&, const std::string&) override { return true; }
};

// Gives each test a scripted machine and two ways in: shown() puts up a lone overview the test
// owns, while openWindow() goes through the main window and so brings the bottom bar and the split
// as well. Process-wide state, such as volumes, scan status and module scans, is set in SetUp and
// put back in TearDown, so tests do not depend on their order.
class SystemStatusOverviewTest : public screens::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        TabViewController::setSlideDuration(0);
        VolumeInfo::resetVolumesForTesting();
        SystemStatusService::scanStatus = 0;
        figures.host.cpus(8, 2);
        // The figures are running totals for user, system, idle and nice. A share comes from the
        // difference between two readings, so these numbers are just the starting point that later
        // calls add to.
        figures.ticks(4000, 1500, 14000, 500);
        // The sampler lives as long as the process: earlier readings, or the machine's own ticks
        // taken before this fixture, must not be what the first figures count from.
        SystemStatusService::cpuSampler().restart();
        figures.memory(16, 2.5, 5, 3, 1, 3.5);
        // A mount table with a single file system at the root, so the disk figures do not depend
        // on what the test machine has mounted.
        figures.host.write("/proc/self/mountinfo", "28 1 254:0 / / rw - ext4 /dev/nvme0n1p2 rw\n");
        figures.host.write("/sys/class/dmi/id/product_name", "MacBookPro16,1\n");
        mac.writeFile("/Applications/Notes.app/Contents/MacOS/Notes", 1200000);
        // The Scan button opens the scan of all modules: here every module ends at once.
        for (std::int64_t position : {2, 3, 4, 6, 7, 8, 10, 11})
            SystemStatusService::setModuleScan(
                position, [](auto, auto, std::function<void()> done) { DispatchQueue::main().async(done); });
        // The workspace takes ownership, so the plain pointer is taken before the move; through it
        // a test can still change the list of running applications.
        auto scripted = std::make_unique<ScriptedApplications>();
        applications = scripted.get();
        Workspace::setShared(std::move(scripted));
    }
    void TearDown() override {
        // The window is closed while its controller still exists. The queue is drained after the
        // controller is gone and before the shared state is reset, so blocks still waiting there
        // cannot change that state afterwards.
        if (window) window->close();
        controller.reset();
        MainQueue::drain();
        VolumeInfo::resetVolumesForTesting();
        SystemStatusService::scanStatus = 0;
        // The same positions as in SetUp; an empty function replaces the scan that ends at once,
        // so it does not carry over into later tests.
        for (std::int64_t position : {2, 3, 4, 6, 7, 8, 10, 11})
            SystemStatusService::setModuleScan(position, {});
        // The states are kept per key in a static map, so they are zeroed in place and the keys
        // stay.
        for (auto& [key, state] : SystemStatusService::scanDict)
            state = 0;
        ScreenTest::TearDown();
    }
    // A charge of 4211 out of 5486, about 77%, with both times at 125 minutes, which the panel
    // writes as 2:05.
    void laptop(const std::string& status = "Discharging") { figures.battery(status, 4211, 5486, 125, 125); }

    // The overview on its own, sized as in the window.
    StatusTopOverviewContoller& shown(StatusTopOverviewContoller& top) {
        // The view gets its size first, then viewWillAppear fills the figures and starts the
        // timers. The caller keeps ownership of the overview and should call viewDidDisappear when
        // done, which takes the timers off the clock.
        top.view()->resize(860, 560);
        top.viewWillAppear();
        top.view()->show();
        QApplication::processEvents();
        return top;
    }
    // Fills the members below instead of returning anything, because a fatal gtest assertion needs
    // a function that returns void. Machine files, scan status and the like have to be in place
    // before the call, since the screens read them while they open.
    void openWindow() {
        controller = MainStoryboard::instantiateMainWindow();
        window = controller->contentWindow();
        window->resize(1080, 720);
        controller->showWindow();
        QApplication::processEvents();
        auto* root = dynamic_cast<RootViewController*>(window->contentViewController());
        split = dynamic_cast<RightSplitController*>(
            root->child(RootViewController::chilrenDict.at("RightController")));
        // Both halves of the split hold their screens as children, and the overview is the first
        // in each.
        top = dynamic_cast<StatusTopOverviewContoller*>(split->rightTopController->child(0));
        bottom = dynamic_cast<StatusBottomOverviewController*>(split->rightBottomController->child(0));
        ASSERT_TRUE(top && bottom);
    }
    // Returns the slices in the order the pie holds them, so comparing with a list also checks the
    // sorting. A pie without a data set makes at(0) throw.
    static std::vector<double> values(const PieChartView& pie) {
        std::vector<double> out;
        for (const auto& entry : pie.data()->dataSets.at(0).entries)
            out.push_back(entry.value);
        return out;
    }
    // Returns the legend's row names in their stored order, without the sizes, so that a test can
    // check how ties and new readings are ordered.
    static std::vector<std::string> names(const SystemStatusTableView& dd) {
        std::vector<std::string> out;
        for (const auto& [name, size] : dd.machineInfo)
            out.push_back(name);
        return out;
    }

    TempRoot mac;
    ScreensFixture figures;
    // Borrowed from the shared workspace, which owns the object.
    ScriptedApplications* applications = nullptr;
    std::unique_ptr<mainWindowController> controller;
    // This pointer and the three after it borrow from the controller and are stale once it is
    // reset. TearDown closes the window if this is set, so whoever resets the controller early
    // must also set it to null.
    Window* window = nullptr;
    RightSplitController* split = nullptr;
    StatusTopOverviewContoller* top = nullptr;
    StatusBottomOverviewController* bottom = nullptr;
};

} // namespace

// Each pie and its legend show one reading, largest first; slice k and row k share colour key k+1,
// equal figures included.
TEST_F(SystemStatusOverviewTest, PiesAndLegendsShowOneReadingLargestFirstWithMatchingColours) {
    // The fifth number, 1, is the compressed part. The four equal parts keep the order wired,
    // active, inactive, free, and the smaller one follows last.
    figures.memory(16, 3, 3, 3, 1, 3); // wired, active, inactive and free equal
    laptop();
    StatusTopOverviewContoller overview;
    // Must come after the constructor, which takes the first reading. The differences add up to
    // 100 ticks, so each one is also its percentage.
    figures.ticks(4060, 1520, 14020, 500); // 60, 20, 20, 0 since the overview was made
    shown(overview);

    EXPECT_EQ(values(*overview.CPUView), (std::vector<double>{60, 20, 20, 0}));
    EXPECT_EQ(names(*overview.cpuDD), (std::vector<std::string>{"User", "System", "Idle", "Nice"}));
    ASSERT_EQ(overview.memoryDD->machineInfo.size(), 5u);
    EXPECT_EQ(names(*overview.memoryDD),
              (std::vector<std::string>{"Wired", "Active", "Inactive", "Free", "Compressed"}));
    EXPECT_EQ(overview.MemoryView->data()->dataSets.at(0).entries.size(), 5u);
    EXPECT_EQ(names(*overview.diskDD).size(), 2u) << "the used space still being measured, and the free";

    struct Pair {
        PieChartView* pie;
        TableView* table;
    };
    for (auto [pie, table] :
         {Pair{overview.CPUView, overview.cpuTableView}, Pair{overview.MemoryView, overview.memoryTableView},
          Pair{overview.DiskView, overview.diskTableView}}) {
        const auto& set = pie->data()->dataSets.at(0);
        // A fatal check, because the loop below uses the row number as an index into the colours.
        ASSERT_EQ(std::int64_t(set.colors.size()), table->numberOfRows());
        for (std::int64_t row = 0; row < table->numberOfRows(); ++row) {
            EXPECT_EQ(set.colors[row], UIInfo::nsColor("charts-color-" + std::to_string(row + 1)));
            auto* cell = dynamic_cast<SystemStatusLegendCellView*>(table->view(row));
            ASSERT_TRUE(cell) << row;
            EXPECT_EQ(cell->swatch->layer().backgroundColor, set.colors[row]) << row;
        }
        EXPECT_EQ(dynamic_cast<SystemStatusTableView*>(table->delegate()),
                  dynamic_cast<SystemStatusTableView*>(table->dataSource()));
        EXPECT_TRUE(table->delegate());
        EXPECT_EQ(set.selectionShift, 0);
        EXPECT_FALSE(pie->data()->drawValues);
        EXPECT_FALSE(pie->legendEnabled);
        EXPECT_TRUE(pie->descriptionText.empty());
    }
    auto* first = dynamic_cast<SystemStatusLegendCellView*>(overview.cpuTableView->view(0));
    EXPECT_EQ(first->nameField->stringValue(), "User:") << "no language bundle";
    EXPECT_EQ(first->valueField->stringValue(), "60.00%");
    auto* memory = dynamic_cast<SystemStatusLegendCellView*>(overview.memoryTableView->view(0));
    EXPECT_EQ(memory->valueField->stringValue(), "3.00 GB");
    EXPECT_EQ(overview.CPUView->centerAttributedText.string, "CPU");
    EXPECT_EQ(overview.DiskView->centerAttributedText.string, "Disk");
    EXPECT_EQ(overview.MemoryView->centerAttributedText.string, "Memory");
    // Hiding stops the four timers; this test has no manual clock to hold them back.
    overview.viewDidDisappear();
}

// The sampler outlives every dashboard: a dashboard made later counts from when it is made, not
// from the last reading an earlier one took.
TEST_F(SystemStatusOverviewTest, ALaterOverviewCountsTheCpuFromWhenItIsMade) {
    laptop();
    {
        StatusTopOverviewContoller earlier;
        // 50 user and 50 idle ticks since the overview was made, hence two equal halves.
        figures.ticks(4050, 1500, 14050, 500);
        shown(earlier);
        EXPECT_EQ(values(*earlier.CPUView), (std::vector<double>{50, 50, 0, 0}));
        earlier.viewDidDisappear();
    }
    // Adds 1000 idle ticks that belong to neither overview. Counted from the earlier one's last
    // reading, the later pie would have 1020 idle ticks out of 1100, about 93%, instead of 20%.
    figures.ticks(4050, 1500, 15050, 500); // a long idle spell with no dashboard
    StatusTopOverviewContoller later;
    figures.ticks(4110, 1520, 15070, 500);
    shown(later);
    EXPECT_EQ(values(*later.CPUView), (std::vector<double>{60, 20, 20, 0}));
    later.viewDidDisappear();
}

// CPU, memory and disk every 3 s, the battery every 5 s; each tick renews only its own figure.
TEST_F(SystemStatusOverviewTest, EachTimerRenewsItsOwnFigureAtItsInterval) {
    laptop();
    // Has to exist before the overview is shown, so that its timers are scheduled on this clock;
    // time then moves only through advance().
    Timer::ManualClock clock;
    StatusTopOverviewContoller overview;
    shown(overview);
    ASSERT_TRUE(overview.cpuTimer && overview.memoryTimer && overview.dbTimer && overview.batteryTimer);
    EXPECT_EQ(overview.cpuTimer->timeInterval(), 3.0);
    EXPECT_EQ(overview.memoryTimer->timeInterval(), 3.0);
    EXPECT_EQ(overview.dbTimer->timeInterval(), 3.0);
    EXPECT_EQ(overview.batteryTimer->timeInterval(), 5.0);
    EXPECT_EQ(overview.dbTimer->userInfo().stringValue(), "disk");
    EXPECT_EQ(clock.scheduledCount(), 4);

    const auto cpuBefore = values(*overview.CPUView);
    const auto memoryBefore = values(*overview.MemoryView);
    const std::string lineBefore = overview.batteryInfo->stringValue();
    // All three sources change at once, so whatever is still old after a step shows which timer
    // has not fired yet.
    figures.ticks(4100, 1500, 14100, 500); // half user, half idle
    figures.memory(16, 1, 1, 1, 1, 12);
    figures.battery("Discharging", 3000, 5486, 60, 60);
    // Just short of the first 3 s tick, so nothing may have changed.
    clock.advance(2.9);
    EXPECT_EQ(values(*overview.CPUView), cpuBefore);
    EXPECT_EQ(values(*overview.MemoryView), memoryBefore);
    clock.advance(0.1);
    EXPECT_EQ(values(*overview.CPUView), (std::vector<double>{50, 50, 0, 0}));
    EXPECT_EQ(names(*overview.cpuDD), (std::vector<std::string>{"User", "Idle", "System", "Nice"}));
    // The largest part is now the free memory, 12, which the pie holds as 120, ten times the
    // figure given.
    EXPECT_NEAR(values(*overview.MemoryView)[0], 120, 1e-9);
    EXPECT_EQ(overview.batteryInfo->stringValue(), lineBefore);
    // 3 + 2 = 5 s, the first battery tick. The 60 minutes read as 1:00.
    clock.advance(2);
    EXPECT_EQ(overview.batteryInfo->stringValue(), "1:00 left (3000/5486)");

    // A battery tick touches no pie; a disk tick neither the CPU pie nor its legend.
    figures.ticks(4100, 1600, 14100, 500);
    const auto cpuNow = values(*overview.CPUView);
    // startTimer picks the figure to renew from the timer's user info, so it can be called
    // directly with a timer made for the purpose. The clock is not advanced, so these timers do
    // not fire themselves. The last one carries a number instead of a name and must leave the CPU
    // pie alone too.
    overview.startTimer(*Timer::scheduledTimer(1, false, PropertyList("battery"), {}));
    overview.startTimer(*Timer::scheduledTimer(1, false, PropertyList("disk"), {}));
    overview.startTimer(*Timer::scheduledTimer(1, false, PropertyList("Memory"), {}));
    overview.startTimer(*Timer::scheduledTimer(1, false, PropertyList(3), {}));
    EXPECT_EQ(values(*overview.CPUView), cpuNow);
    overview.viewDidDisappear();
}

// Shown twice in a row, the overview keeps four timers, none of which outlives it.
TEST_F(SystemStatusOverviewTest, ShownTwiceInARowFourTimersRunAndGoWithTheScreen) {
    // Declared outside the block so that it outlives the overview and can still be asked what is
    // scheduled.
    Timer::ManualClock clock;
    testing::internal::CaptureStdout();
    {
        StatusTopOverviewContoller overview;
        shown(overview);
        // A second show with no hide in between: the first four timers must be replaced, or the
        // count would be 8.
        overview.viewWillAppear();
        EXPECT_EQ(clock.scheduledCount(), 4);
    }
    EXPECT_EQ(clock.scheduledCount(), 0);
    // Any timer left behind would fire here, after its overview has been destroyed.
    clock.advance(30);
    testing::internal::GetCapturedStdout();
}

// Hiding takes the timers off the clock but keeps the timer objects, so a set cpuTimer does not
// mean that refreshing is on; the clock's count does. The 30 s below would hold ten CPU ticks if
// the timer were still running.
TEST_F(SystemStatusOverviewTest, HiddenNothingRefreshesAndShownAgainFourTimersRun) {
    Timer::ManualClock clock;
    StatusTopOverviewContoller overview;
    testing::internal::CaptureStdout();
    shown(overview);
    overview.viewDidDisappear();
    EXPECT_EQ(clock.scheduledCount(), 0);
    EXPECT_TRUE(overview.cpuTimer) << "kept until the next show";
    const auto before = values(*overview.CPUView);
    figures.ticks(4100, 1500, 14100, 500);
    clock.advance(30);
    EXPECT_EQ(values(*overview.CPUView), before);
    // Show, hide, show: each show starts a fresh set, and the hide between them has removed the
    // earlier one.
    overview.viewWillAppear();
    overview.viewDidDisappear();
    overview.viewWillAppear();
    EXPECT_EQ(clock.scheduledCount(), 4);
    overview.viewDidDisappear();
    testing::internal::GetCapturedStdout();
}

// A refresh renews the centre's text in the style the edition gave it at the show.
TEST_F(SystemStatusOverviewTest, ATickKeepsTheCentreInTheEditionsStyle) {
    Timer::ManualClock clock;
    StatusTopOverviewContoller overview;
    testing::internal::CaptureStdout();
    shown(overview);
    // A copy taken at the show, which the refresh cannot alter. The comparison covers the style as
    // well as the text, so a tick that rebuilt the centre as plain text would fail.
    const AttributedString atShow = overview.CPUView->centerAttributedText;
    clock.advance(3);
    EXPECT_EQ(overview.CPUView->centerAttributedText, atShow);
    overview.viewDidDisappear();
    testing::internal::GetCapturedStdout();
    // These looks belong to one edition, so they are checked only when the tests are built for it;
    // the table background below holds for every edition.
    if (AppModuleService::fileName() == "Tidvel") {
        EXPECT_EQ(atShow.foregroundColor, Color::black());
        EXPECT_FALSE(overview.cpuImageView->isVisibleTo(overview.view()));
        EXPECT_EQ(overview.CPUView->holeRadiusPercent, 0);
        EXPECT_EQ(overview.CPUView->transparentCircleRadiusPercent, 0.5);
    }
    EXPECT_EQ(overview.cpuTableView->backgroundColor(), UIInfo::nsColor("right_main_view_color"));
}

TEST_F(SystemStatusOverviewTest, TheBatteryPanelOnALaptopAndADesktop) {
    laptop("Charging");
    StatusTopOverviewContoller overview;
    shown(overview);
    // isVisibleTo asks whether a widget would show if this view were showing, so the answers do
    // not depend on the view being on screen.
    QWidget* view = overview.view();
    EXPECT_TRUE(overview.chargImage->isVisibleTo(view));
    EXPECT_FALSE(overview.chargDesc->isVisibleTo(view));
    EXPECT_EQ(overview.chargImage->image()->name(), "Battery-Charged");
    EXPECT_EQ(overview.batteryImage->image()->name(), "Battery-4");
    // 4211 / 5486 is about 0.768: the indicator takes a fraction from 0 to 1, not a percentage.
    EXPECT_NEAR(overview.batteryPercent->doubleValue(), 4211.0 / 5486.0, 1e-12);
    EXPECT_EQ(overview.batteryInfo->stringValue(), "2:05 left (4211/5486)");
    laptop("Discharging");
    // Reads the battery again at once, without waiting for the 5 s timer. Charging shows the
    // picture and hides the text, and not charging does the reverse.
    overview.setBattery();
    EXPECT_FALSE(overview.chargImage->isVisibleTo(view));
    EXPECT_TRUE(overview.chargDesc->isVisibleTo(view));
    EXPECT_EQ(overview.chargDesc->stringValue(), "Not charging");
    EXPECT_TRUE(overview.hasBattery);
    overview.viewDidDisappear();

    // Without this directory the scripted machine has no battery, as on a desktop.
    std::filesystem::remove_all(figures.host / "/sys/class/power_supply");
    testing::internal::CaptureStdout();
    overview.setBattery();
    // The second call starts from an already hidden panel and must leave it the same.
    overview.setBattery();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(overview.hasBattery);
    for (QWidget* hidden : std::initializer_list<QWidget*>{overview.batteryImage, overview.batteryInfo,
                                                           overview.chargDesc, overview.chargImage})
        EXPECT_FALSE(hidden->isVisibleTo(view));
    // The indicator is the one part that stays, and it is full: 1 is the whole of its range.
    EXPECT_TRUE(overview.batteryPercent->isVisibleTo(view));
    EXPECT_EQ(overview.batteryPercent->doubleValue(), 1);
}

// Before the first scan of all modules the button reads Scan and a running browser stops it.
TEST_F(SystemStatusOverviewTest, ScanOpensTheScanOfAllModulesUnlessABrowserRuns) {
    openWindow();
    EXPECT_EQ(bottom->macInfo->stringValue(), "MacBook Pro");
    EXPECT_EQ(bottom->macDesc->stringValue(), "MacBook Pro (16-inch, 2019)");
    EXPECT_EQ(bottom->scanBtn->title(), "Scan");

    // The list is walked in order: Finder is no browser, the entry without a name is passed over,
    // and Chrome comes before Safari, so there is one alert and it names Chrome.
    applications->running = {{10, "Finder"}, {11, std::nullopt}, {12, "Google Chrome"}, {13, "Safari"}};
    bottom->scanBtn->performClick();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Warning") << "the English text of \"Warnning\"";
    EXPECT_EQ(alerts[0].informative, "Please close Chrome first, then try again.");
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"OK"}));
    EXPECT_EQ(split->currentRightTopController, "System Status Overview");
    EXPECT_EQ(bottom->scanBtn->title(), "Scan");

    // The name must match exactly: "chrome" in lower case does not count as the browser, so the
    // scan opens and the alert count stays at 1.
    applications->running = {{10, "Finder"}, {12, "chrome"}};
    SystemStatusService::scanStatus = 0;
    bottom->scanBtn->performClick();
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(split->currentRightTopController, "System Status Detail");
    EXPECT_EQ(split->currentRightBottomController, "System Status Detail");
}

// A machine the model table does not know reads "Unknown" in the interface language.
TEST_F(SystemStatusOverviewTest, AnUnknownMachineSaysSoInTheInterfaceLanguage) {
    // Replaces the model name from SetUp and must come before the window opens, when the bar looks
    // it up.
    figures.host.write("/sys/class/dmi/id/product_name", "Workstation 9000\n");
    openWindow();
    EXPECT_EQ(bottom->macInfo->stringValue(), "Unknown");
    LeftTableViewController::languageBundle = screens::languageFolder("ja");
    // The texts are set at each show, so a new language needs another show to appear.
    bottom->viewWillAppear();
    EXPECT_EQ(bottom->macInfo->stringValue(), "不明");
    EXPECT_EQ(bottom->macDesc->stringValue(), "不明");
}

// The dashboard asks for Safari to be closed by its own key, the Privacy screens by theirs.
TEST_F(SystemStatusOverviewTest, EachAskerNamesSafarisRequestByItsOwnKey) {
    struct Case {
        const char* running;
        RunningBrowserCheck::Asker asker;
        const char* key;
    };
    const Case cases[] = {
        {"Safari", RunningBrowserCheck::Asker::dashboard, "close_safari_browser"},
        {"Safari", RunningBrowserCheck::Asker::privacy, "Please close safari browser"},
        {"Firefox", RunningBrowserCheck::Asker::dashboard, "close_firefox_browser"},
    };
    for (const auto& c : cases) {
        applications->running = {{13, c.running}};
        // An absent key becomes an empty string, which fails the comparison and names the case.
        EXPECT_EQ(RunningBrowserCheck::runningBrowserKey(c.asker).value_or(""), c.key) << c.running;
    }
    applications->running = {{13, "Safari"}};
    openWindow();
    bottom->scanBtn->performClick();
    ASSERT_EQ(alerts.size(), 1u);
    // The key is first looked up in the settings for its text, and that text is then translated,
    // so the expected wording follows the same two steps.
    EXPECT_EQ(alerts[0].informative, UIUtil::localizedString(SettingInfo::valueOf("close_safari_browser")));
}

TEST_F(SystemStatusOverviewTest, OnceAScanOfAllModulesHasStartedTheButtonReviewsWithoutAsking) {
    // Set before the window opens, because the button's title is chosen from the status on
    // showing. With any value but the 0 of SetUp the test would leave the path where a browser is
    // asked about, and -1 is the one used here.
    SystemStatusService::scanStatus = -1;
    openWindow();
    EXPECT_EQ(bottom->scanBtn->title(), "Review");
    applications->running = {{12, "Firefox"}};
    bottom->scanBtn->performClick();
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(split->currentRightTopController, "System Status Detail");
}

// Pictures of the dashboard for a reviewer: a laptop on its battery, and a desktop without one.
TEST_F(SystemStatusOverviewTest, Screenshots) {
    // The laptop goes first: the other pass removes the battery directory.
    for (bool onLaptop : {true, false}) {
        if (onLaptop)
            laptop();
        else
            std::filesystem::remove_all(figures.host / "/sys/class/power_supply");
        testing::internal::CaptureStdout();
        openWindow();
        // The disk is measured in the background and reported through the main queue, so the queue
        // is run until at least three parts are there; before that the disk pie would be
        // incomplete.
        ASSERT_TRUE(MainQueue::drainUntil(
            [] { return VolumeInfo::getMainVolume()->getDistribution()->size() >= 3; }));
        // Against the totals from SetUp this is 600 user, 300 system and 1200 idle ticks. The show
        // that follows draws them together with the measured disk.
        figures.ticks(4600, 1800, 15200, 500);
        top->viewWillAppear();
        for (PieChartView* pie : {top->CPUView.data(), top->MemoryView.data(), top->DiskView.data()})
            pie->finishAnimation();
        QApplication::processEvents();
        testing::internal::GetCapturedStdout();
        const auto path =
            screens::screenshotPath(onLaptop ? "dashboard-laptop.png" : "dashboard-desktop.png");
        EXPECT_TRUE(window->grab().save(QString::fromStdString(path.string())));
        // Takes the pass down in the order TearDown uses, with the timers stopped first. The
        // window pointer is cleared because TearDown would otherwise close a window that is gone,
        // and the volumes are reset so that the next pass measures the disk afresh.
        top->viewDidDisappear();
        window->close();
        controller.reset();
        window = nullptr;
        MainQueue::drain();
        VolumeInfo::resetVolumesForTesting();
    }
}
