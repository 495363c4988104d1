// The module bar while a clean runs: the share done and the number of items removed in its slim
// bar, from the engine's reports, until the clean ends; and each module's texts meanwhile.
#include "app/Controller/Right/Bottom/ModuleBottomDetailController.hpp"

#include "app/Controller/Right/Bottom/Clutter/ClutterBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/JunkFile/JunkFileBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/LargeAndOldFile/LargeAndOldFileBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/Uninstall/UninstallBottomDetailController.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/ProgressIndicator.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "tests/app/View/ScreensSupport.hpp"

#include <QApplication>
#include <QEvent>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

class ModuleBottomDetailControllerTest : public screens::ScreenTest {
protected:
    void TearDown() override {
        MainQueue::drain();
        ScreenTest::TearDown();
    }
};

// Calls `seen` at every paint of a widget.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* widget, std::function<void()> seen) : seen_(std::move(seen)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) seen_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> seen_;
};

} // namespace

TEST_F(ModuleBottomDetailControllerTest, WhileACleanRunsTheSlimBarShowsTheShareAndTheItemsRemoved) {
    std::shared_ptr<CleanProtocol> engineSide;
    ModuleBottomDetailController bar("Clutter", [&](std::shared_ptr<CleanProtocol> receiver) {
        engineSide = std::move(receiver);
        return true;
    });
    LeftTableViewController::languageBundle = screens::languageFolder("en");
    bar.view();
    bar.viewWillAppear();
    EXPECT_TRUE(bar.cleanProgressBar->isHidden());
    EXPECT_TRUE(bar.cleanProgressLabel->isHidden());
    answer = alertFirstButtonReturn;
    bar.cleanBtn->performClick();
    ASSERT_TRUE(engineSide);
    EXPECT_FALSE(bar.cleanBtn->isEnabled());
    EXPECT_FALSE(bar.cleanProgressBar->isHidden());
    EXPECT_FALSE(bar.cleanProgressLabel->isHidden());
    EXPECT_EQ(bar.cleanProgressLabel->stringValue(), "0% · Items removed: 0");
    EXPECT_EQ(bar.cleanProgressBar->doubleValue(), 0);
    const std::string total = bar.totalSize->stringValue();

    struct Step {
        int removed;
        float share;
        const char* shown;
    };
    const Step steps[] = {{3, 0.42f, "42% · Items removed: 3"},
                          {1000, 0.999f, "99% · Items removed: 1003"},
                          {0, 1.0f, "100% · Items removed: 1003"}};
    for (const auto& s : steps) {
        for (int i = 0; i < s.removed; ++i)
            engineSide->progress("file:///Users/a/Library/Caches/item" + std::to_string(i), 10);
        engineSide->showPercent(s.share);
        MainQueue::drain();
        EXPECT_EQ(bar.cleanProgressLabel->stringValue(), s.shown);
        EXPECT_NEAR(bar.cleanProgressBar->doubleValue(), s.share * 100.0, 1e-3);
        // The labels are the bar's own; the figures only ever show in the slim bar.
        EXPECT_EQ(bar.totalSize->stringValue(), total);
    }

    // The end takes the slim bar away, and a late report does not bring it back.
    alerts.clear();
    engineSide->done(true, {}, 1003, 10030);
    engineSide->progress("file:///late", 1);
    MainQueue::drain();
    EXPECT_TRUE(bar.cleanProgressBar->isHidden());
    EXPECT_TRUE(bar.cleanProgressLabel->isHidden());
    EXPECT_TRUE(bar.cleanBtn->isEnabled());
}

// The engine's reports fill the main queue for as long as a clean runs, so the event loop's own
// paints would wait for its end: the slim bar is drawn each time its figures move.
TEST_F(ModuleBottomDetailControllerTest, TheSlimBarIsDrawnAsTheCleanMovesWhileTheMainQueueIsBusy) {
    std::shared_ptr<CleanProtocol> engineSide;
    ModuleBottomDetailController bar("Clutter", [&](std::shared_ptr<CleanProtocol> receiver) {
        engineSide = std::move(receiver);
        return true;
    });
    bar.view()->resize(900, 90);
    bar.view()->show();
    bar.viewWillAppear();
    QApplication::processEvents();
    answer = alertFirstButtonReturn;
    bar.cleanBtn->performClick();
    ASSERT_TRUE(engineSide);

    std::vector<double> drawn;
    PaintWatch paints(bar.cleanProgressBar, [&] { drawn.push_back(bar.cleanProgressBar->doubleValue()); });
    // The main queue is drained without the event loop ever running, as under a clean's flood.
    for (int step = 1; step <= 10; ++step) {
        for (int i = 0; i < 100; ++i)
            engineSide->progress("file:///Users/a/Library/Caches/item" + std::to_string(i), 10);
        engineSide->showPercent(static_cast<float>(step) / 10);
        MainQueue::drain();
    }
    ASSERT_GE(drawn.size(), 10u);
    EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end()));
    EXPECT_GT(drawn.front(), 0);
    EXPECT_NEAR(drawn.back(), 100.0, 1e-3);
    engineSide->done(true, {}, 1000, 10000);
    MainQueue::drain();
}

// Junk File's bar reads "Cleanning" in its Clean button and its total while it cleans; the bars of
// Large & Old, the Uninstaller and Clutter keep their Clean title and their total.
TEST_F(ModuleBottomDetailControllerTest, EachModuleKeepsItsOwnTextsWhileItCleans) {
    LeftTableViewController::languageBundle.reset();
    JunkFileBottomDetailController junk;
    LargeAndOldFileBottomDetailController lao;
    UninstallBottomDetailController uninstall;
    ClutterBottomDetailController clutter;
    struct Case {
        ModuleBottomDetailController* bar;
        bool keepsTexts;
    };
    const Case cases[] = {{&junk, false}, {&lao, true}, {&uninstall, true}, {&clutter, true}};
    for (const auto& c : cases) {
        c.bar->view();
        c.bar->viewWillAppear();
        const std::string total = c.bar->totalSize->stringValue();
        c.bar->cleaning(*c.bar->reScanBtn, *c.bar->cleanBtn, *c.bar->totalSize);
        EXPECT_FALSE(c.bar->cleanBtn->isEnabled()) << c.bar->controllerName;
        EXPECT_FALSE(c.bar->reScanBtn->isEnabled()) << c.bar->controllerName;
        EXPECT_EQ(c.bar->cleanBtn->title(), c.keepsTexts ? "Clean" : "Cleanning") << c.bar->controllerName;
        EXPECT_EQ(c.bar->totalSize->stringValue(), c.keepsTexts ? total : "Cleanning")
            << c.bar->controllerName;
    }
}
