/*
 * Shows one child controller's view in a container and slides between two of them. A transition
 * changes the selected index first, places the new view, and then either finishes at once or runs
 * an animation whose closing work waits in finishSlide_. That closing work runs once, from the
 * animation's end or from finishRunningSlide, whichever comes first. The appearance hooks are
 * passed on to the selected child, and during a transition they are sent to both children if the
 * container is visible.
 */
#include "platform/appkit/TabViewController.hpp"

#include "platform/appkit/View.hpp"

#include <QEvent>
#include <QVariantAnimation>
#include <QWidget>

namespace {

int gSlideDuration = 250;

// Keeps the shown child's view the size of the container.
class ContainerView : public View {
public:
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent* event) override {
        View::resizeEvent(event);
        if (onResize) onResize();
    }
};

// Returns the number of children when the child is not found, which transition treats as a
// refusal.
std::size_t indexOf(const ViewController& parent, const ViewController* child) {
    for (std::size_t i = 0; i < parent.children().size(); ++i)
        if (parent.children()[i].get() == child) return i;
    return parent.children().size();
}

} // namespace

TabViewController::TabViewController() = default;
// Ending the slide here runs its completion handler, and keeps the animation, which has no parent,
// from calling into a destroyed controller.
TabViewController::~TabViewController() {
    finishRunningSlide();
}

int TabViewController::slideDuration() {
    return gSlideDuration;
}
void TabViewController::setSlideDuration(int milliseconds) {
    gSlideDuration = milliseconds < 0 ? 0 : milliseconds;
}

void TabViewController::loadView() {
    auto* container = new ContainerView();
    container->onResize = [this] {
        // During a slide the animation owns the positions; setting the geometry here would make
        // the new view jump to its final place.
        if (slide_) return;
        if (ViewController* shown = selectedChild(); shown && shown->isViewLoaded())
            shown->view()->setGeometry(0, 0, view()->width(), view()->height());
    };
    setView(container);
}

void TabViewController::viewDidLoad() {
    if (ViewController* shown = selectedChild()) place(shown);
}

// Calling view() on the child loads its view if needed. The view is raised because the outgoing
// one is still shown beneath it.
void TabViewController::place(ViewController* child) {
    QWidget* container = view();
    QWidget* v = child->view();
    if (v->parentWidget() != container) v->setParent(container);
    v->setGeometry(0, 0, container->width(), container->height());
    v->show();
    v->raise();
}

void TabViewController::viewWillAppear() {
    if (ViewController* shown = selectedChild()) shown->viewWillAppear();
}
void TabViewController::viewDidAppear() {
    if (ViewController* shown = selectedChild()) shown->viewDidAppear();
}
void TabViewController::viewWillDisappear() {
    if (ViewController* shown = selectedChild()) shown->viewWillDisappear();
}
void TabViewController::viewDidDisappear() {
    if (ViewController* shown = selectedChild()) shown->viewDidDisappear();
}

// Both members are emptied before the closing work runs, so a completion handler that starts
// another transition finds no slide in progress and can store its own.
void TabViewController::finishRunningSlide() {
    if (!slide_) return;
    QVariantAnimation* running = slide_;
    slide_ = nullptr;
    running->stop();
    delete running;
    if (auto finish = std::move(finishSlide_)) finish();
}

void TabViewController::transition(ViewController* from, ViewController* to, TransitionOptions options,
                                   std::function<void()> completionHandler) {
    finishRunningSlide();
    const std::size_t toIndex = indexOf(*this, to);
    if (!to || toIndex >= children().size()) return;
    // Nothing moves, but the handler still runs, so a caller waiting for it is not left hanging.
    if (from == to) {
        if (completionHandler) completionHandler();
        return;
    }
    selected_ = toIndex;
    QWidget* container = view();
    const bool inWindow = container->isVisible();

    if (inWindow) to->viewWillAppear();
    if (from && inWindow) from->viewWillDisappear();
    place(to);

    QWidget* fromView = from && from->isViewLoaded() ? from->view() : nullptr;
    QWidget* toView = to->view();
    const int w = container->width();
    const int h = container->height();
    // Where the new view starts relative to its resting place: in a container 400 wide, slideLeft
    // starts it at x = 400 and slideRight at x = -400. Options without a slide leave it at 0, 0.
    QPoint enter(0, 0);
    switch (options) {
    case TransitionOptions::slideLeft:
        enter = {w, 0};
        break;
    case TransitionOptions::slideRight:
        enter = {-w, 0};
        break;
    case TransitionOptions::slideUp:
        enter = {0, h};
        break;
    case TransitionOptions::slideDown:
        enter = {0, -h};
        break;
    default:
        break;
    }

    // The children and views are captured as plain pointers and must outlive the slide. The old
    // view is hidden only if it has not become the selected child again.
    auto finish = [this, from, to, fromView, toView, inWindow, completionHandler] {
        if (toView) toView->move(0, 0);
        if (fromView && from != selectedChild()) fromView->hide();
        if (from && inWindow) from->viewDidDisappear();
        if (inWindow) to->viewDidAppear();
        if (completionHandler) completionHandler();
    };

    if (!inWindow || gSlideDuration == 0 || enter == QPoint(0, 0) || !fromView) {
        finish();
        return;
    }
    // Moved out before the animation starts, so the new view does not flash at its final place.
    toView->move(enter);
    slide_ = new QVariantAnimation();
    slide_->setStartValue(0.0);
    slide_->setEndValue(1.0);
    slide_->setDuration(gSlideDuration);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    // Both views move as one strip: with enter at x = 400 and t = 0.25, the new view is at 300 and
    // the old one at -100.
    QObject::connect(slide_, &QVariantAnimation::valueChanged,
                     [fromView, toView, enter](const QVariant& value) {
                         const double t = value.toDouble();
                         const QPoint offset(int(enter.x() * (1 - t)), int(enter.y() * (1 - t)));
                         toView->move(offset);
                         fromView->move(offset - enter);
                     });
    finishSlide_ = finish;
    // deleteLater is used because the animation is still emitting this signal.
    QObject::connect(slide_, &QVariantAnimation::finished, [this] {
        QVariantAnimation* done = slide_;
        slide_ = nullptr;
        if (done) done->deleteLater();
        if (auto f = std::move(finishSlide_)) f();
    });
    slide_->start();
}
