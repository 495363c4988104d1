#pragma once
// A popover: a frameless window that shows a view controller's view under a spot of the screen
// (the status item's button), above it when there is no room below. The content gets its
// appearance calls as the popover opens and closes. Clicks elsewhere do not close it by
// themselves; its owner closes it (through a global event monitor).

#include "platform/appkit/Geometry.hpp"

#include <QPointer>
#include <QWidget>

#include <optional>

class ViewController;

class Popover {
public:
    Popover();
    ~Popover();
    Popover(const Popover&) = delete;
    Popover& operator=(const Popover&) = delete;

    // Not owned: the controller outlives the popover.
    void setContentViewController(ViewController* controller) { content_ = controller; }
    ViewController* contentViewController() const { return content_; }

    // Opens under the rectangle, in screen coordinates; without one, at the top right of the
    // primary screen. Showing a shown popover moves it.
    void show(std::optional<Rect> relativeTo);
    void performClose();
    bool isShown() const { return shown_; }

    // The popover's window, for screenshots and tests.
    QWidget* window() const { return window_; }

private:
    QPointer<QWidget> window_;
    ViewController* content_ = nullptr;
    bool shown_ = false;
};
