/*
 * Owns a frameless top-level window, puts a controller's view into it, places it beside a
 * rectangle on the screen and tells the controller when it appears and disappears. The content has
 * to be set first, since showing without it does nothing. Each show sizes and places the window
 * again, but the appearance calls run only on the change between hidden and shown.
 */
#include "platform/appkit/Popover.hpp"

#include "platform/appkit/ViewController.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The space in pixels left between the window and the rectangle, or the screen's edges when there
// is no rectangle.
constexpr int arrowGap = 4;
} // namespace

Popover::Popover() {
    window_ = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window_->setObjectName("Popover");
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
}

Popover::~Popover() {
    if (!window_) return;
    // The content's view belongs to its controller, which outlives the popover.
    if (content_ && content_->isViewLoaded()) content_->view()->setParent(nullptr);
    delete window_.data();
}

void Popover::show(std::optional<Rect> relativeTo) {
    if (!content_ || !window_) return;
    QWidget* view = content_->view();
    // Adding the view to the layout makes the window its parent, so a later show with the same
    // content skips this.
    if (view->parentWidget() != window_) {
        window_->layout()->addWidget(view);
        view->show();
    }
    window_->adjustSize();
    const QSize size = window_->sizeHint().expandedTo(view->size());
    window_->resize(size);

    QScreen* screen = QGuiApplication::primaryScreen();
    if (relativeTo) {
        if (QScreen* at = QGuiApplication::screenAt(QPoint(int(relativeTo->x), int(relativeTo->y))))
            screen = at;
    }
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    QPoint origin;
    if (relativeTo) {
        const int centre = int(relativeTo->x + relativeTo->width / 2);
        origin.setX(centre - size.width() / 2);
        const int below = int(relativeTo->y + relativeTo->height) + arrowGap;
        const int above = int(relativeTo->y) - arrowGap - size.height();
        // QRect::bottom() is the last row inside, hence the + 1. In an area from 0 to 800, a
        // window 300 high for a rectangle at y 700 and 20 high would end at 1024 below, so it goes
        // above, at 396. When neither side has room, below is taken and the clamp pulls it in.
        origin.setY(below + size.height() <= area.bottom() + 1 || above < area.top() ? below : above);
    } else {
        origin = QPoint(area.right() + 1 - size.width() - arrowGap, area.top() + arrowGap);
    }
    // The inner max keeps the upper bound from falling under the lower one, which std::clamp does
    // not allow; a window wider than the area starts at its left edge.
    origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    origin.setY(std::clamp(origin.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    window_->move(origin);

    if (shown_) return;
    content_->viewWillAppear();
    window_->show();
    window_->raise();
    window_->activateWindow();
    shown_ = true;
    content_->viewDidAppear();
}

void Popover::performClose() {
    if (!shown_ || !window_) return;
    if (content_) content_->viewWillDisappear();
    window_->hide();
    // Cleared before the last call, so a controller that asks from viewDidDisappear finds the
    // popover closed.
    shown_ = false;
    if (content_) content_->viewDidDisappear();
}
