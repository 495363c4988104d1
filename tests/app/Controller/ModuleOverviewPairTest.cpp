// A module's overview pair in a frame of its own, with a scan the test drives by hand: the
// button's title before and after a scan, the ring while the module scans, the final share, and
// the scan's reports reaching screens that are gone.
#include "app/Controller/Right/Bottom/ModuleBottomOverviewController.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/ModuleTopOverviewController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"
#include "app/ModuleCleanService.hpp"
#include "app/SystemStatus/SystemStatusService.hpp"
#include "app/View/ScanAnimationView.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "tests/app/View/ScreensSupport.hpp"

#include <QLayout>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace {

const std::string module = "Clutter";

// The scan's three reports, kept for the test to call from a worker as a module's scan would.
struct HeldScan {
    std::mutex mutex; // guards the three
    ModuleBottomOverviewController::Progress progress;
    ModuleBottomOverviewController::ShowPercent percent;
    ModuleBottomOverviewController::Done done;

    ModuleBottomOverviewController::Scan scan() {
        return [this](auto p, auto s, auto d) {
            std::lock_guard lock(mutex);
            progress = std::move(p);
            percent = std::move(s);
            done = std::move(d);
        };
    }
    bool started() {
        std::lock_guard lock(mutex);
        return bool(done);
    }
    // Runs one report on a worker thread, as the scan does, and waits for it.
    void onWorker(const std::function<void()>& report) { std::thread(report).join(); }
};

struct Pair {
    explicit Pair(HeldScan* held, bool withScan = true) {
        top = split.addChild(std::make_unique<RightTopTabSwitchController>());
        bottom = split.addChild(std::make_unique<RightBottomTabSwitchController>());
        std::vector<std::string> names(RightSplitController::tabChildrenDict.size());
        for (const auto& [name, index] : RightSplitController::tabChildrenDict)
            names[static_cast<std::size_t>(index)] = name;
        for (const std::string& name : names) {
            if (name == module + " Overview") {
                overviewTop = static_cast<ModuleTopOverviewController*>(
                    top->addChild(std::make_unique<ModuleTopOverviewController>(module)));
                overviewBottom = static_cast<ModuleBottomOverviewController*>(
                    bottom->addChild(std::make_unique<ModuleBottomOverviewController>(
                        module, withScan ? held->scan() : nullptr)));
            } else {
                top->addChild(std::make_unique<ViewController>());
                bottom->addChild(std::make_unique<ViewController>());
            }
        }
        split.view()->resize(700, 600);
        split.viewWillAppear();
        overviewTop->view();
        overviewBottom->view();
        overviewTop->viewWillAppear();
        overviewBottom->viewWillAppear();
    }

    RightSplitController split;
    ViewController* top = nullptr;
    ViewController* bottom = nullptr;
    ModuleTopOverviewController* overviewTop = nullptr;
    ModuleBottomOverviewController* overviewBottom = nullptr;
};

class ModuleOverviewPairTest : public screens::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        SystemStatusService::scanDict.erase(module);
        SystemStatusService::scanDict.erase("System Status");
    }
    void TearDown() override {
        MainQueue::drain();
        SystemStatusService::scanDict.erase(module);
        SystemStatusService::scanDict.erase("System Status");
        ScreenTest::TearDown();
    }
    HeldScan held;
};

} // namespace

// Before any scan the button offers a scan, also on a screen that has none of its own yet (the
// System Status start screen); once a scan has run it offers the review.
TEST_F(ModuleOverviewPairTest, TheButtonSaysScanUntilAScanHasRun) {
    for (bool withScan : {true, false}) {
        Pair pair(&held, withScan);
        EXPECT_EQ(pair.overviewBottom->scanBtn->title(), "Scan") << withScan;
        SystemStatusService::scanDict[module] = -1;
        pair.overviewBottom->viewWillAppear();
        EXPECT_EQ(pair.overviewBottom->scanBtn->title(), "Review") << withScan;
        SystemStatusService::scanDict.erase(module);
    }
}

// Coming back to a scanning overview keeps its one ring turning; no second ring is added.
TEST_F(ModuleOverviewPairTest, OneTurningRingPerScreen) {
    Pair pair(&held);
    pair.overviewBottom->scanBtn->performClick();
    ASSERT_TRUE(MainQueue::drainUntil([&] { return held.started(); }));
    ScanAnimationView& ring = *pair.overviewTop->animationView;
    for (int again = 0; again < 3; ++again) {
        pair.overviewTop->viewWillDisappear();
        pair.overviewTop->viewWillAppear();
        EXPECT_EQ(ring.sublayers().size(), 1u) << again;
        EXPECT_FALSE(ring.animationKeys().empty());
        EXPECT_FALSE(ring.ringAnimationKeys().empty());
    }
    held.onWorker([&] { held.done(); });
    MainQueue::drain();
    EXPECT_TRUE(ring.sublayers().empty());
}

// The last share of a scan stays on the screen when the scan ends; it goes when the overview
// shows again.
TEST_F(ModuleOverviewPairTest, TheFinalShareStaysUntilTheScreensChange) {
    Pair pair(&held);
    pair.overviewTop->percentScale = 2;
    pair.overviewBottom->scanBtn->performClick();
    ASSERT_TRUE(MainQueue::drainUntil([&] { return held.started(); }));
    held.onWorker([&] { held.percent(1); });
    MainQueue::drain();
    EXPECT_EQ(pair.overviewTop->percentLabel->stringValue(), "50%");
    held.onWorker([&] {
        held.percent(1);
        held.done();
    });
    MainQueue::drain();
    EXPECT_EQ(pair.overviewTop->percentLabel->stringValue(), "100%");
    EXPECT_FALSE(pair.overviewTop->percentLabel->isHidden());
    EXPECT_EQ(pair.overviewBottom->scanBtn->title(), "Review");

    pair.overviewTop->viewWillAppear();
    EXPECT_TRUE(pair.overviewTop->percentLabel->isHidden());
}

// The share done reads in the middle of the turning ring, inside it.
TEST_F(ModuleOverviewPairTest, TheShareSitsInTheRing) {
    Pair pair(&held);
    pair.split.view()->resize(686, 550);
    pair.overviewTop->view()->resize(686, 400);
    pair.overviewTop->view()->show();
    pair.overviewBottom->scanBtn->performClick();
    ASSERT_TRUE(MainQueue::drainUntil([&] { return held.started(); }));
    QWidget* view = pair.overviewTop->view();
    view->layout()->activate();
    const QRect ring(pair.overviewTop->animationView->mapTo(view, QPoint(0, 0)),
                     pair.overviewTop->animationView->size());
    const QRect label(pair.overviewTop->percentLabel->mapTo(view, QPoint(0, 0)),
                      pair.overviewTop->percentLabel->size());
    EXPECT_TRUE(ring.contains(label))
        << "label " << label.y() << "+" << label.height() << ", ring " << ring.y();
    EXPECT_LE(std::abs(label.center().y() - ring.center().y()), 1);
    EXPECT_LE(std::abs(label.center().x() - ring.center().x()), 1);
    EXPECT_EQ(pair.overviewTop->percentLabel->effectiveParagraphStyle().alignment, TextAlignment::center);
    held.onWorker([&] { held.done(); });
    MainQueue::drain();
    pair.overviewTop->view()->hide();
}

// A scan outlives the screens it reports to: once they are gone its reports change nothing and
// touch nothing.
TEST_F(ModuleOverviewPairTest, ReportsAfterTheScreensAreGoneAreDropped) {
    {
        Pair pair(&held);
        pair.overviewBottom->scanBtn->performClick();
        ASSERT_TRUE(MainQueue::drainUntil([&] { return held.started(); }));
    }
    held.onWorker([&] {
        held.percent(0.5f);
        held.progress("file:///Users/a/Library/Caches", 1);
        held.done();
    });
    MainQueue::drain();
    SUCCEED() << "nothing reached the screens that are gone";
}

// A scan asked for here while the module's scan runs elsewhere (as the scan of every module runs
// it) joins that scan: the screen shows its share and lines as its own scan's, from what was
// shown before it asked, and leaves its scanning state when that scan ends.
TEST_F(ModuleOverviewPairTest, AScanThatJoinsARunningOneShowsItsShareAndLines) {
    const std::int64_t index = RightSplitController::viewNameConvertViewNumber(module);
    ModuleCleanService::Progress runningLines = [](const std::string&, std::int64_t) {};
    ModuleCleanService::ShowPercent runningShare = [](float) {};
    ASSERT_TRUE(ModuleCleanService::beginScan(index, runningLines, runningShare, [] {}));
    runningShare(0.25f);

    Pair pair(&held);
    pair.overviewTop->percentScale = 1;
    pair.overviewBottom->scanBtn->performClick();
    ASSERT_TRUE(MainQueue::drainUntil([&] { return held.started(); }));
    // What the module's scan does with the reports it is given.
    held.onWorker([&] {
        EXPECT_FALSE(ModuleCleanService::beginScan(index, held.progress, held.percent, held.done))
            << "joined";
    });
    MainQueue::drain();
    EXPECT_EQ(pair.overviewTop->percentLabel->stringValue(), "25%") << "the share shown before it asked";

    runningShare(0.5f);
    runningLines("/Users/u/Library/Caches", 0);
    MainQueue::drain();
    EXPECT_EQ(pair.overviewTop->percentLabel->stringValue(), "75%");
    EXPECT_EQ(pair.overviewBottom->pathDesc->stringValue(), "/Users/u/Library/Caches");
    EXPECT_EQ(pair.overviewBottom->scanBtn->title(), "Scanning");

    ModuleCleanService::endScan(index);
    MainQueue::drain();
    EXPECT_EQ(pair.overviewBottom->scanBtn->title(), "Review");
}
