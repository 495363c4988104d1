/*
 * Builds a ring, animates how much of it is stroked and how far the view is turned, and paints the
 * result. loading() creates the ring and two endless animations, whose callbacks store the current
 * stroke end and angle and ask for a repaint; draw() then only reads those values. reset() drops
 * rings, animations and angle together, so the next loading() starts from an unturned view.
 */
#include "app/View/ScanAnimationView.hpp"

#include "app/AppModuleService.hpp"
#include "app/UIInfo.hpp"
#include "platform/appkit/Animation.hpp"
#include "platform/appkit/Drawing.hpp"
#include "platform/appkit/QtConversions.hpp"

#include <QPainter>

#include <cmath>

namespace {
const char* const strokeKey = "strokeEndAniamtion";
const char* const rotationKey = "rotaionAniamtion";
} // namespace

QPainterPath CGPath(const BezierPath& path) {
    QPainterPath out;
    // Room for the largest element, a curve with two control points and an end point; moves and
    // lines use just the first entry.
    Point points[3] = {{0, 0}, {0, 0}, {0, 0}};
    for (std::int64_t i = 0; i < path.elementCount(); ++i) {
        switch (path.element(i, points)) {
        case BezierPath::ElementType::moveTo:
            out.moveTo(points[0].x, points[0].y);
            break;
        case BezierPath::ElementType::lineTo:
            out.lineTo(points[0].x, points[0].y);
            break;
        case BezierPath::ElementType::curveTo:
            out.cubicTo(points[0].x, points[0].y, points[1].x, points[1].y, points[2].x, points[2].y);
            break;
        case BezierPath::ElementType::closePath:
            out.closeSubpath();
            break;
        }
    }
    return out;
}

ScanAnimationView::ScanAnimationView(QWidget* parent) : View(parent) {}

// Defined here, where Animation is a complete type, because the header only declares it and the
// unique_ptr members need its destructor.
ScanAnimationView::~ScanAnimationView() = default;

void ScanAnimationView::loading() {
    RingLayer ring;
    // The diameter plus half a line width on either side: 2 * 68 + 10 = 146 with the defaults.
    const double side = static_cast<double>(2 * radius + lineWidth);
    ring.frame = Rect{0, 0, side, side};
    BezierPath outline;
    const Rect b = bounds();
    outline.appendArc(Point{b.width / 2, b.height / 2}, static_cast<double>(radius), 0, 360, true);
    ring.path = CGPath(outline);
    ring.fillColor = Color::clear();
    ring.strokeColor =
        AppModuleService::fileName() == "Tidvel" ? UIInfo::nsColor("module_header_font") : loadColor;
    ring.lineWidth = static_cast<double>(lineWidth);
    ring.strokeEnd = 0;
    // A copy, not a reference to the entry in sublayers_, so the stroke callback has to write the
    // stroke end to both.
    asmLayer = ring;
    // Without a backing layer asmLayer is set all the same, but nothing is drawn or animated.
    if (!wantsLayer()) return;
    sublayers_.push_back(ring);

    // Drawn out over two seconds and withdrawn over the next two, for ever; a ring added later
    // takes the animation over.
    stroke_ = std::make_unique<Animation>(std::vector<Animation::KeyValue>{{0, 0.0}, {0.5, 1.0}, {1, 0.0}},
                                          4.0, Animation::repeatForever, [this](double v) {
                                              // Only the newest ring moves; an earlier one keeps
                                              // the stroke end it had when this ring was added.
                                              if (!sublayers_.empty()) sublayers_.back().strokeEnd = v;
                                              if (asmLayer) asmLayer->strokeEnd = v;
                                              update();
                                          });
    stroke_->start();

    // One negative turn a second; added again under its key, it replaces the one running.
    rotation_ = std::make_unique<Animation>(std::vector<Animation::KeyValue>{{0, 0.0}, {1, -2 * M_PI}}, 1.0,
                                            Animation::repeatForever, [this](double v) {
                                                angle_ = v;
                                                update();
                                            });
    rotation_->start();
}

void ScanAnimationView::reset() {
    sublayers_.clear();
    rotation_.reset();
    angle_ = 0;
    stroke_.reset();
    asmLayer.reset();
    update();
}

std::vector<std::string> ScanAnimationView::animationKeys() const {
    if (!rotation_) return {};
    return {rotationKey};
}

// Unlike the rotation, which belongs to the view, the stroke animation counts only while there is
// a ring for it to act on.
std::vector<std::string> ScanAnimationView::ringAnimationKeys() const {
    if (!stroke_ || !asmLayer) return {};
    return {strokeKey};
}

void ScanAnimationView::draw(const Rect&) {
    QPainter* painter = Drawing::current();
    if (!painter || sublayers_.empty()) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The whole view turns about its centre; on screen a negative Mac angle turns clockwise.
    const QPointF mid(width() / 2.0, height() / 2.0);
    painter->translate(mid);
    // The angle is in radians and Qt takes degrees, clockwise when positive: -M_PI / 2 becomes 90.
    // The translations around this line keep the centre fixed.
    painter->rotate(-angle_ * 180 / M_PI);
    painter->translate(-mid);
    for (const RingLayer& ring : sublayers_) {
        if (ring.strokeEnd <= 0) continue;
        QPen pen(toQColor(ring.strokeColor));
        pen.setWidthF(ring.lineWidth);
        // A flat cap ends the arc exactly at the dash's length; the default square cap would add
        // half a line width at each end.
        pen.setCapStyle(Qt::FlatCap);
        if (ring.strokeEnd < 1) {
            // Only the first part of the outline is stroked: one dash that long, then a gap.
            const double length = ring.path.length() / ring.lineWidth;
            // Dash lengths count in pen widths. With radius 68 and width 10 the outline is about
            // 42.7 units, so a stroke end of 0.5 gives a dash of about 21.4; the gap is longer
            // than the whole outline, so no second dash begins.
            pen.setDashPattern({length * ring.strokeEnd, length + 1});
        }
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(ring.path);
    }
    painter->restore();
}
