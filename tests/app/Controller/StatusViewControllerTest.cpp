/*
 * Runs the menu-bar popover's controller against made-up machine figures and a clock moved by
 * hand, so no test waits for real time to pass. The fixture writes the figures first; a test then
 * draws once to clear the redraw requests, lets the view appear to start the timers, and advances
 * the clock to see which graphs ask for a new drawing. Tests that start the timers directly stop
 * them again through viewDidDisappear. The battery flag and the volume list are static, so the
 * fixture sets them afresh on both sides of each test.
 */
#include "app/Controller/StatusView/StatusViewController.hpp"

#include "app/AppModuleService.hpp"
#include "app/View/BatteryView.hpp"
#include "app/View/CPUView.hpp"
#include "app/View/DiskView.hpp"
#include "app/View/MemoryView.hpp"
#include "app/View/StatusDetailMemoryView.hpp"
#include "app/VolumeInfo.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/Popover.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Timer.hpp"
#include "tests/app/View/RecordingGraphContext.hpp"
#include "tests/app/View/ScreensFixture.hpp"
#include "tests/app/View/ScreensSupport.hpp"
#include "tests/support/TempRoot.hpp"

#include <QImage>

#include <gtest/gtest.h>

namespace {

struct PopoverFixture : ScreensFixture {
    // The members, clock and controller included, are already built when this body runs, so the
    // figures below must be in place before the first drawing rather than before the controller.
    // With laptop false no battery is written, which gives the desktop case.
    explicit PopoverFixture(bool laptop = true) {
        // A drawing without a battery turns this static flag off, so it is set again for whatever
        // test comes next.
        BatteryView::batteryIsOpen = true;
        VolumeInfo::resetVolumesForTesting();
        host.cpus(8, 2);
        ticks(4000, 1500, 14000, 500);
        memory(16, 2.5, 5, 3, 1, 3.5);
        host.write("/proc/self/mountinfo", "28 1 254:0 / / rw - ext4 /dev/nvme0n1p2 rw\n");
        mac.writeFile("/Applications/Notes.app/Contents/MacOS/Notes", 1200000);
        if (laptop) {
            battery("Discharging", 3650, 5000, 312, 187);
            host.write("/sys/class/power_supply/BAT0/temp", "305\n");
        }
    }
    ~PopoverFixture() {
        // Runs before the members are destroyed, so work still queued for the main queue finds the
        // controller alive.
        MainQueue::drain();
        VolumeInfo::resetVolumesForTesting();
        BatteryView::batteryIsOpen = true;
    }

    // Whether each graph has asked for a drawing since the last one: cpu, memory, disk, battery.
    std::vector<bool> pending() const {
        return {controller.cpuView->needsDisplay(), controller.memoryView->needsDisplay(),
                controller.dbView->needsDisplay(), controller.batteryView->needsDisplay()};
    }
    // Grabbing the view paints its children too, which clears their requests for a drawing.
    void drawAll() { controller.view()->grab(); }

    TempRoot mac;
    Timer::ManualClock clock;
    StatusViewController controller;
};

} // namespace

TEST(StatusViewControllerTest, TheViewHoldsTheFourGraphsAndTheGaugeWithBlackText) {
    PopoverFixture fixture;
    QWidget* view = fixture.controller.view();
    ASSERT_TRUE(view);
    ASSERT_TRUE(fixture.controller.cpuView && fixture.controller.memoryView && fixture.controller.dbView &&
                fixture.controller.batteryView && fixture.controller.rippleView);
    // The list is typed as GraphView pointers because the four graphs are of different classes.
    for (GraphView* graph :
         std::initializer_list<GraphView*>{fixture.controller.cpuView, fixture.controller.memoryView,
                                           fixture.controller.dbView, fixture.controller.batteryView}) {
        EXPECT_EQ(graph->parentWidget(), view);
        EXPECT_EQ(graph->textColor, Color::black());
    }
    EXPECT_FALSE(fixture.controller.memoryLable);
}

TEST(StatusViewControllerTest, WhileShownEachGraphIsRedrawnAtItsInterval) {
    PopoverFixture fixture;
    fixture.drawAll();
    fixture.controller.viewDidAppear();
    EXPECT_EQ(fixture.clock.scheduledCount(), 4 + 1); // and the gauge's own timer
    // Just short of the 2 second interval nothing may be asked for; the next 0.1 reaches it for
    // CPU and memory only.
    fixture.clock.advance(1.9);
    EXPECT_EQ(fixture.pending(), (std::vector<bool>{false, false, false, false}));
    fixture.clock.advance(0.1);
    EXPECT_EQ(fixture.pending(), (std::vector<bool>{true, true, false, false}));
    fixture.drawAll();
    // The clock now stands at 5: CPU and memory ticked again at 4, and the disk's 5 second timer
    // fires for the first time.
    fixture.clock.advance(3);
    EXPECT_EQ(fixture.pending(), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(fixture.controller.cpuTimer->userInfo().stringValue(), "cpu");
    EXPECT_EQ(fixture.controller.dbTimer->timeInterval(), 5.0);
    EXPECT_EQ(fixture.controller.memoryTimer->timeInterval(), 2.0);
    fixture.controller.viewDidDisappear();
}

TEST(StatusViewControllerTest, ClosingStopsEveryTimerAndReopeningStartsFreshOnes) {
    PopoverFixture fixture;
    fixture.drawAll();
    fixture.controller.viewDidAppear();
    // Stops 0.5 short of the first tick, so a timer that merely paused would fire 0.5 after
    // reopening.
    fixture.clock.advance(1.5);
    fixture.controller.viewDidDisappear();
    EXPECT_FALSE(fixture.controller.cpuTimer->isValid());
    EXPECT_TRUE(fixture.controller.cpuTimer); // kept until the next appearance
    fixture.clock.advance(20);
    EXPECT_EQ(fixture.pending(), (std::vector<bool>{false, false, false, false}));

    fixture.controller.viewDidAppear();
    // Again 1.5 without a tick, though 3 seconds of open time have passed in total. Only the full
    // 2 seconds since reopening bring one.
    fixture.clock.advance(1.5);
    EXPECT_EQ(fixture.pending(), (std::vector<bool>{false, false, false, false}));
    fixture.clock.advance(0.5);
    EXPECT_EQ(fixture.pending(), (std::vector<bool>{true, true, false, false}));
    fixture.controller.viewDidDisappear();
}

// Reopened after a long idle time, the CPU graph's first refresh shows the time it has been open.
TEST(StatusViewControllerTest, ReopeningStartsTheCPUSampleAgain) {
    PopoverFixture fixture;
    fixture.drawAll();
    fixture.controller.viewDidAppear();
    fixture.controller.viewDidDisappear();
    // Adds 886000 idle ticks while closed. Set before the view appears again, they belong to the
    // starting sample and not to the difference.
    fixture.ticks(4000, 1500, 900000, 500);
    fixture.controller.viewDidAppear();
    fixture.ticks(4030, 1510, 900010, 500); // busy while open
    RecordingGraphContext context;
    // Draws straight into the recorder, without waiting for a timer. The gains since reopening are
    // 30, 10 and 10, or 50 ticks: 30 of 50 is 60.0% and 10 of 50 is 20.0%. Measured from the first
    // sample, the user share would be close to zero.
    fixture.controller.cpuView->drawCPUBarGraphInContext(&context);
    ASSERT_GE(context.strings().size(), 7u);
    EXPECT_EQ(context.strings()[4], "60.0%") << "user";
    EXPECT_EQ(context.strings()[6], "20.0%") << "idle";
    fixture.controller.viewDidDisappear();
}

TEST(StatusViewControllerTest, AnUnknownTagChangesNothing) {
    PopoverFixture fixture;
    fixture.drawAll();
    // The clock is not moved, so this timer never fires by itself; startTimer is called by hand
    // and picks the graph by the tag in the user info.
    auto timer = Timer::scheduledTimer(1, false, PropertyList("network"), {});
    fixture.controller.startTimer(*timer);
    EXPECT_EQ(fixture.pending(), (std::vector<bool>{false, false, false, false}));
    fixture.controller.startTimer(*Timer::scheduledTimer(1, false, PropertyList("disk"), {}));
    EXPECT_EQ(fixture.pending(), (std::vector<bool>{false, false, true, false}));
}

TEST(StatusViewControllerTest, WithoutABatteryTheBatteryTicksRedrawNothing) {
    PopoverFixture fixture(false);
    // Whatever the first drawing prints is kept out of the test's output.
    testing::internal::CaptureStdout();
    fixture.drawAll();
    testing::internal::GetCapturedStdout();
    // The drawing above found no battery and cleared the flag the fixture had set, so it has to
    // come before the timers start.
    EXPECT_FALSE(BatteryView::batteryIsOpen);
    fixture.controller.viewDidAppear();
    fixture.clock.advance(5);
    EXPECT_EQ(fixture.pending(), (std::vector<bool>{true, true, true, false}));
    fixture.controller.viewDidDisappear();
}

// The button names the edition whose window it brings forward.
TEST(StatusViewControllerTest, TheMainWindowButtonTakesTheEditionsName) {
    PopoverFixture fixture;
    std::vector<Button*> buttons;
    // Found as plain widgets and then cast, as findChildren goes by meta-objects and these classes
    // need not declare their own. Buttons without a title are passed over.
    for (QWidget* widget : fixture.controller.view()->findChildren<QWidget*>())
        if (auto* button = dynamic_cast<Button*>(widget); button && !button->title().empty())
            buttons.push_back(button);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->title(), AppModuleService::fileName());
    EXPECT_EQ(buttons[0]->title(), Bundle::main().objectForInfoDictionaryKey("File Name")->stringValue());
}

TEST(StatusViewControllerTest, ShowMainWindowBringsForwardOnlyTheMainWindow) {
    PopoverFixture fixture;
    Window main("mainWindow");
    Window other("firstStart");
    main.resize(200, 100);
    other.resize(200, 100);
    // Neither window has been shown yet, so a visible one can only come from this call.
    fixture.controller.showMainWindow();
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(other.isVisible());
    main.hide();
}

TEST(StatusViewControllerTest, ThePopoverOpensAndClosesItsTimersWithIt) {
    PopoverFixture fixture;
    // Declared after the fixture and so destroyed before it, while the controller it points to
    // still exists.
    Popover popover;
    popover.setContentViewController(&fixture.controller);
    popover.show(Rect{600, 0, 30, 22});
    EXPECT_TRUE(fixture.controller.cpuTimer && fixture.controller.cpuTimer->isValid());
    popover.performClose();
    // Needs no null check: a closed popover keeps its stopped timer until the next appearance.
    EXPECT_FALSE(fixture.controller.cpuTimer->isValid());
}

// Pictures of the popover for a reviewer: a laptop on battery, and a desktop without one.
TEST(StatusViewControllerTest, Screenshots) {
    for (bool laptop : {true, false}) {
        PopoverFixture fixture(laptop);
        testing::internal::CaptureStdout();
        QWidget* view = fixture.controller.view();
        fixture.drawAll(); // the first drawing sets up the gauge and starts the sizing
        // The disk sizes arrive through the main queue, so the picture waits for all 4 parts;
        // taken earlier, it could show an unfinished chart.
        ASSERT_TRUE(MainQueue::drainUntil(
            [&] { return fixture.controller.dbView->volumeInfo->getDistribution()->size() == 4; }));
        // CPU figures since the first drawing, and a few frames of the waves.
        fixture.ticks(4600, 1800, 15200, 500);
        fixture.clock.advance(0.5);
        // Since the first drawing the ticks grew by 600, 300 and 1200, 2100 in all, so the picture
        // shows about 28.6% user and 57.1% idle.
        QImage image = view->grab().toImage();
        testing::internal::GetCapturedStdout();
        const std::string path =
            screens::screenshotPath(laptop ? "popover-laptop.png" : "popover-desktop.png").string();
        ASSERT_TRUE(image.save(QString::fromStdString(path))) << path;
        // A QImage counts device pixels, so this equals the view's own size only at a pixel ratio
        // of 1.
        EXPECT_EQ(image.width(), StatusViewController::width);
        EXPECT_EQ(image.height(), StatusViewController::height);
    }
}
