/*
 * Drives a tab controller through changes of child, and windows through showing, closing and modal
 * runs, on a live Qt event loop. The Screen children append their hooks to one shared list, which
 * the tests clear before each step they measure, so the order across children can be compared as a
 * single sequence. Slides finish only while events are processed, so the tests pump events before
 * they look at the end state.
 */
#include "platform/appkit/TabViewController.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/NotificationCenter.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gHooks;

class Screen : public ViewController {
public:
    explicit Screen(std::string name) : name_(std::move(name)) {}
    void viewWillAppear() override { gHooks.push_back(name_ + " willAppear"); }
    void viewDidAppear() override { gHooks.push_back(name_ + " didAppear"); }
    void viewWillDisappear() override { gHooks.push_back(name_ + " willDisappear"); }
    void viewDidDisappear() override { gHooks.push_back(name_ + " didDisappear"); }

private:
    std::string name_;
};

// Gives up after about three seconds without reporting it, so callers check their condition again
// afterwards.
void waitFor(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

TEST(TabViewControllerTest, ASlideShowsTheNewChildAndCallsTheHooksInOrder) {
    Window window("test");
    auto tabs = std::make_unique<TabViewController>();
    TabViewController* raw = tabs.get();
    ViewController* a = raw->addChild(std::make_unique<Screen>("a"));
    ViewController* b = raw->addChild(std::make_unique<Screen>("b"));
    window.resize(400, 300);
    // The controller now belongs to the window; raw, a and b are plain pointers that do not keep
    // anything alive.
    window.setContentViewController(std::move(tabs));
    gHooks.clear();
    window.show();
    EXPECT_EQ(gHooks, (std::vector<std::string>{"a willAppear", "a didAppear"}));
    EXPECT_TRUE(a->view()->isVisible());

    gHooks.clear();
    bool completed = false;
    raw->transition(a, b, TransitionOptions::slideLeft, [&] { completed = true; });
    // The selected index moves as soon as the transition starts, before the slide has ended.
    EXPECT_EQ(raw->selectedTabViewItemIndex(), 1u);
    waitFor([&] { return completed; });
    ASSERT_TRUE(completed);
    EXPECT_EQ(gHooks,
              (std::vector<std::string>{"b willAppear", "a willDisappear", "a didDisappear", "b didAppear"}));
    EXPECT_EQ(b->view()->geometry(), QRect(0, 0, 400, 300));
    EXPECT_FALSE(a->view()->isVisible());

    // A transition while one runs ends the running one first.
    raw->transition(b, a, TransitionOptions::slideRight);
    // Here a turns from the incoming child into the outgoing one in mid-slide. It must end up
    // hidden, and b must rest at the origin instead of at some offset left by the slide that was
    // cut short.
    raw->transition(a, b, TransitionOptions::slideDown);
    EXPECT_EQ(raw->selectedTabViewItemIndex(), 1u);
    waitFor([&] { return !a->view()->isVisible(); });
    EXPECT_FALSE(a->view()->isVisible());
    EXPECT_EQ(b->view()->pos(), QPoint(0, 0));
}

TEST(TabViewControllerTest, TransitionToTheShownChildChangesNothing) {
    TabViewController tabs;
    ViewController* a = tabs.addChild(std::make_unique<Screen>("a"));
    // Hooks that asking for the view might set off are dropped by the clear that follows.
    tabs.view();
    gHooks.clear();
    tabs.transition(a, a, TransitionOptions::slideUp);
    EXPECT_EQ(tabs.selectedTabViewItemIndex(), 0u);
    EXPECT_TRUE(gHooks.empty());
}

TEST(WindowTest, OwnButtonsListAndNotifications) {
    // Other windows may already exist, so the counts are compared with this one.
    const auto before = Window::windows().size();
    int resized = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(Window::didResizeNotification, nullptr,
                                                                 [&](const Notification&) { ++resized; });
    {
        Window window("mainWindow");
        EXPECT_EQ(Window::windows().size(), before + 1);
        EXPECT_EQ(Window::windows().back(), &window);
        EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
        for (auto which :
             {WindowButton::closeButton, WindowButton::miniaturizeButton, WindowButton::zoomButton})
            ASSERT_NE(window.standardWindowButton(which), nullptr);
        window.resize(300, 200);
        window.show();
        EXPECT_GE(resized, 1);
        window.standardWindowButton(WindowButton::closeButton)->performClick();
        EXPECT_FALSE(window.isVisible());
    }
    EXPECT_EQ(Window::windows().size(), before);
    // The observer holds a reference to the local resized, so it must be gone before the test
    // returns.
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(WindowTest, AModalRunEndsWhenStopped) {
    Window window("launch");
    window.resize(200, 100);
    EXPECT_FALSE(Application::shared().isRunningModal());
    Application::shared().stopModal(); // nothing runs: ignored
    bool sawModal = false;
    // The timer is set before runModal(), which returns only once the run is stopped. If the
    // earlier stray stopModal() had been remembered, the run could end before the timer fired and
    // sawModal would stay false.
    QTimer::singleShot(10, [&] {
        sawModal = Application::shared().isRunningModal();
        Application::shared().stopModal();
    });
    EXPECT_EQ(Application::shared().runModal(window), modalResponseStop);
    EXPECT_TRUE(sawModal);
    EXPECT_FALSE(Application::shared().isRunningModal());
}
