/*
 * Ties a frameless widget to its content controller and to the notifications others watch. The
 * constructor enters the window in a process-wide list and builds its three buttons; the
 * destructor takes it out again and releases the controller before the widget base goes. Show and
 * hide events drive the controller's appearance hooks, with one flag pairing them, while resizes
 * refit the content view and post a notification.
 */
#include "platform/appkit/Window.hpp"

#include "platform/appkit/Button.hpp"
#include "platform/appkit/Drawing.hpp"
#include "platform/foundation/NotificationCenter.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>

namespace {

// Holds plain pointers without owning them; the constructor and destructor keep the list to living
// windows.
std::vector<Window*>& registry() {
    static std::vector<Window*> windows;
    return windows;
}

// The round buttons of the window's own title strip.
class WindowStripButton : public Button {
public:
    WindowStripButton(QColor colour, QWidget* parent) : Button(parent), colour_(colour) {
        setBordered(false);
        setFixedSize(14, 14);
        setCursor(Qt::ArrowCursor);
    }

protected:
    void draw(const Rect&) override {
        QPainter* painter = Drawing::current();
        if (!painter) return;
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(colour_.darker(125), 0.8));
        painter->setBrush(isEnabled() ? colour_ : QColor(205, 205, 205));
        // The half-pixel inset leaves room for the outline: with a 0.8 pen on a 14-pixel button
        // the stroke runs from 0.1 to 13.9.
        painter->drawEllipse(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0));
    }

private:
    QColor colour_;
};

} // namespace

Window::Window(std::string id)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), identifier(std::move(id)) {
    // Closing only hides the window; the object stays in the list until its owner deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    registry().push_back(this);
    const QColor colours[3] = {QColor(255, 95, 87), QColor(254, 188, 46), QColor(40, 200, 64)};
    for (int i = 0; i < 3; ++i) {
        // The index follows the order of WindowButton, which standardWindowButton() relies on. The
        // left edges come out at 8, 28 and 48.
        buttons_[i] = new WindowStripButton(colours[i], this);
        buttons_[i]->move(8 + i * 20, 6);
    }
    buttons_[0]->setAction([this](Button&) { close(); });
    buttons_[1]->setAction([this](Button&) { showMinimized(); });
    buttons_[2]->setAction([this](Button&) { isMaximized() ? showNormal() : showMaximized(); });
}

Window::~Window() {
    auto& all = registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    // The content's view is a child of this widget: let the controller go first, taking its view.
    if (content_ && content_->isViewLoaded()) content_->view()->setParent(nullptr);
    content_.reset();
}

std::vector<Window*> Window::windows() {
    return registry();
}

void Window::setContentViewController(std::unique_ptr<ViewController> controller) {
    // Replacing the controller destroys the previous one, and with it the view it owned.
    content_ = std::move(controller);
    if (!content_) return;
    QWidget* v = content_->view();
    v->setParent(this);
    v->setGeometry(0, 0, width(), height());
    // Changing a widget's parent hides it and puts it above its siblings, so the view has to be
    // shown again and the buttons raised over it.
    v->show();
    for (Button* b : buttons_)
        b->raise();
}

Button* Window::standardWindowButton(WindowButton which) const {
    return buttons_[static_cast<int>(which)];
}

void Window::makeKeyAndOrderFront() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void Window::centerOver(const QWidget& other) {
    const QRect over = other.frameGeometry();
    QRect frame = frameGeometry();
    // Both rectangles include any window frame, matching what move() positions. A 400 by 300
    // window over one of 1000 by 800 at the origin lands at (300, 250).
    frame.moveCenter(over.center());
    move(frame.topLeft());
}

void Window::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Repeated show events stop here, so the content appears once until a hide clears the flag.
    if (shown_ || !content_) return;
    shown_ = true;
    content_->viewWillAppear();
    content_->viewDidAppear();
    NotificationCenter::defaultCenter().post(didUpdateNotification, this);
}

void Window::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising does not count as disappearing: the flag stays set, and restoring the window does
    // not call the appearance hooks again.
    if (!shown_ || !content_ || isMinimized()) return;
    shown_ = false;
    content_->viewWillDisappear();
    content_->viewDidDisappear();
}

void Window::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The loaded check keeps a mere resize from creating the view.
    if (content_ && content_->isViewLoaded()) content_->view()->setGeometry(0, 0, width(), height());
    NotificationCenter::defaultCenter().post(didResizeNotification, this);
}

void Window::mousePressEvent(QMouseEvent* event) {
    // The native window handle is null until the window has been created. From here the window
    // system carries out the drag.
    if (isMovableByWindowBackground && event->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

bool Window::event(QEvent* event) {
    // The base class handles the event first, so observers of the update see its result.
    const bool handled = QWidget::event(event);
    // The Mac posts an update after each event it processes; input events are the ones that can
    // move things about.
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::WindowStateChange:
        NotificationCenter::defaultCenter().post(didUpdateNotification, this);
        break;
    default:
        break;
    }
    return handled;
}
