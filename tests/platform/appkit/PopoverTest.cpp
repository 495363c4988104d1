/*
 * Shows a popover around a plain content controller and checks two things: which appearance hooks
 * the content receives, and where the window lands. Positions are worked out from the primary
 * screen's available area, so the tests do not depend on its size. Calling show again while the
 * popover is open places it anew.
 */
#include "platform/appkit/Popover.hpp"

#include "platform/appkit/ViewController.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Records the hooks in call order, so a repeated or misplaced call changes the list; the view's
// fixed size gives the popover something to measure.
class Content : public ViewController {
public:
    void loadView() override {
        auto* view = new QWidget;
        view->resize(300, 200);
        setView(view);
    }
    void viewWillAppear() override { calls.push_back("willAppear"); }
    void viewDidAppear() override { calls.push_back("didAppear"); }
    void viewWillDisappear() override { calls.push_back("willDisappear"); }
    void viewDidDisappear() override { calls.push_back("didDisappear"); }
    std::vector<std::string> calls;
};

QRect screenArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

TEST(PopoverTest, OpeningAndClosingCallTheContentsAppearanceHooksOnce) {
    Content content;
    Popover popover;
    popover.setContentViewController(&content);
    EXPECT_FALSE(popover.isShown());
    popover.show(Rect{100, 0, 30, 22});
    // Already open, so this must not repeat the appear hooks, just as the second close below must
    // not repeat the disappear hooks.
    popover.show(Rect{120, 0, 30, 22});
    EXPECT_TRUE(popover.isShown());
    EXPECT_TRUE(popover.window()->isVisible());
    EXPECT_EQ(content.view()->window(), popover.window());
    popover.performClose();
    popover.performClose();
    EXPECT_FALSE(popover.isShown());
    EXPECT_FALSE(popover.window()->isVisible());
    EXPECT_EQ(content.calls,
              (std::vector<std::string>{"willAppear", "didAppear", "willDisappear", "didDisappear"}));
}

TEST(PopoverTest, OpensCentredUnderTheButtonOrAboveItAtTheBottomOfTheScreen) {
    Content content;
    Popover popover;
    popover.setContentViewController(&content);
    const QRect area = screenArea();
    popover.show(Rect{double(area.left() + 400), double(area.top()), 30, 22});
    const QRect below = popover.window()->geometry();
    // The button is 22 high and the gap is 4; its centre lies at 400 + 30 / 2 = 415.
    EXPECT_EQ(below.top(), area.top() + 22 + 4);
    EXPECT_EQ(below.left() + below.width() / 2, area.left() + 415);

    // This button fills the last 22 pixel rows, leaving no room below it.
    popover.show(Rect{double(area.left() + 400), double(area.bottom() - 21), 30, 22});
    const QRect above = popover.window()->geometry();
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1 beyond the gap of 4.
    EXPECT_EQ(above.bottom(), area.bottom() - 21 - 4 - 1 + 0);
    popover.performClose();
}

TEST(PopoverTest, StaysOnTheScreenAndWithoutAButtonOpensAtTheTopRight) {
    Content content;
    Popover popover;
    popover.setContentViewController(&content);
    const QRect area = screenArea();
    popover.show(Rect{double(area.right() - 5), double(area.top()), 10, 22});
    // Centred under this button the window would run off the right edge, so it is pushed back
    // flush with it.
    EXPECT_EQ(popover.window()->geometry().right(), area.right());
    popover.show(std::nullopt);
    EXPECT_EQ(popover.window()->geometry().top(), area.top() + 4);
    EXPECT_EQ(popover.window()->geometry().right(), area.right() - 4);
    popover.performClose();
}
