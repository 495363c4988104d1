/*
 * Turns Qt's paint and pointer events into the view's own hooks. A paint opens a painter, makes it
 * the current drawing context and sets the layer's clip, then paints background and border before
 * handing over to draw(), so content lands on top. Tracking rests on two flags: whether a
 * registration is active, and whether the pointer is believed to be inside. An enter or leave that
 * agrees with that belief is swallowed; one that contradicts it flips the flag and reaches
 * mouseEntered() or mouseExited().
 */
#include "platform/appkit/View.hpp"

#include "platform/appkit/Drawing.hpp"
#include "platform/appkit/QtConversions.hpp"

#include <QEnterEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

View::View(QWidget* parent) : QWidget(parent) {}

View::View(const Rect& frame, QWidget* parent) : QWidget(parent) {
    setFrame(frame);
}

View::~View() = default;

Rect View::frame() const {
    return fromQRect(QRectF(geometry()));
}

void View::setFrame(const Rect& frame) {
    setGeometry(toQRect(frame).toRect());
}

Rect View::bounds() const {
    return Rect{0, 0, double(width()), double(height())};
}

void View::setWantsLayer(bool wants) {
    // Asking again keeps the existing layer and its fields; turning the layer off discards them,
    // so a later one starts from the defaults.
    if (wants && !layer_) layer_.emplace();
    if (!wants) layer_.reset();
    update();
}

Layer& View::layer() {
    if (!layer_) layer_.emplace();
    return *layer_;
}

int View::addTrackingRect(const Rect&, bool assumeInside) {
    tracking_ = true;
    trackingInside_ = assumeInside;
    return ++trackingTag_;
}

void View::removeTrackingRect(int tag) {
    // Only the newest tag counts: after two registrations returned 1 and 2, removing 1 leaves
    // tracking on.
    if (tag == trackingTag_) tracking_ = false;
}

void View::mouseEntered(const Event&) {}
void View::mouseExited(const Event&) {}
void View::viewDidMoveToWindow() {}
void View::draw(const Rect&) {}

void View::drawLayer(const Rect&) {
    if (!layer_) return;
    QPainter* painter = Drawing::current();
    if (!painter) return;
    const QRectF all(0, 0, width(), height());
    if (layer_->backgroundColor && layer_->backgroundColor->alpha > 0) {
        if (layer_->cornerRadius > 0) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(all, layer_->cornerRadius, layer_->cornerRadius);
            painter->fillPath(path, toQColor(*layer_->backgroundColor));
            painter->restore();
        } else {
            painter->fillRect(all, toQColor(*layer_->backgroundColor));
        }
    }
    if (layer_->borderColor && layer_->borderWidth > 0) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPen pen(toQColor(*layer_->borderColor));
        pen.setWidthF(layer_->borderWidth);
        painter->setPen(pen);
        // A pen is centred on its outline, so the outline moves in by half the width: a border 2
        // wide is inset by 1 and covers 0 to 2 instead of losing its outer half at the widget's
        // edge.
        const double inset = layer_->borderWidth / 2;
        painter->drawRoundedRect(all.adjusted(inset, inset, -inset, -inset), layer_->cornerRadius,
                                 layer_->cornerRadius);
        painter->restore();
    }
}

void View::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    Drawing::Scope scope(&painter);
    // The clip stays in force through draw(), so content is cut at the rounded corners as well as
    // the background.
    if (layer_ && layer_->masksToBounds && layer_->cornerRadius > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, width(), height()), layer_->cornerRadius, layer_->cornerRadius);
        painter.setClipPath(clip);
    }
    const Rect dirty = fromQRect(QRectF(event->rect()));
    drawLayer(dirty);
    draw(dirty);
}

void View::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (!tracking_ || trackingInside_) return;
    trackingInside_ = true;
    mouseEntered(Event{{event->position().x(), event->position().y()}});
}

void View::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (!tracking_ || !trackingInside_) return;
    trackingInside_ = false;
    // A leave event carries no position, so the cursor's is read and mapped into the view.
    const QPointF p = mapFromGlobal(QCursor::pos());
    mouseExited(Event{{p.x(), p.y()}});
}
