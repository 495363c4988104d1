/*
 * Paints progress either as a rounded bar filled in proportion to a value or as twelve fading
 * spokes. For the spokes, a repeating animation writes its value into the object and asks for a
 * repaint, and drawing works out the leading spoke from it. Stopping destroys the animation and
 * leaves the spokes at their last turn. On a bar, starting does nothing.
 */
#include "platform/appkit/ProgressIndicator.hpp"

#include "platform/appkit/Animation.hpp"
#include "platform/appkit/Drawing.hpp"
#include "platform/appkit/QtConversions.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>

ProgressIndicator::ProgressIndicator(Style style, QWidget* parent) : View(parent), style_(style) {
    if (style_ == Style::spinning) setFixedSize(20, 20);
}

// Defined here, where Animation is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
ProgressIndicator::~ProgressIndicator() = default;

void ProgressIndicator::setDoubleValue(double value) {
    value_ = value;
    update();
}

void ProgressIndicator::startAnimation() {
    // A second start keeps the running animation instead of jumping back to its beginning.
    if (style_ != Style::spinning || isAnimating()) return;
    spin_ = std::make_unique<Animation>(std::vector<Animation::KeyValue>{{0, 0}, {1, 1}}, 1.0,
                                        Animation::repeatForever, [this](double value) {
                                            turn_ = value;
                                            update();
                                        });
    spin_->start();
}

void ProgressIndicator::stopAnimation() {
    spin_.reset();
    update();
}

bool ProgressIndicator::isAnimating() const {
    return spin_ && spin_->isRunning();
}

QSize ProgressIndicator::sizeHint() const {
    return style_ == Style::spinning ? QSize(20, 20) : QSize(160, 8);
}

void ProgressIndicator::draw(const Rect&) {
    QPainter* painter = Drawing::current();
    if (!painter) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    if (style_ == Style::bar) {
        const QRectF track(0, 0, width(), height());
        const double radius = height() / 2.0;
        painter->setBrush(toQColor(trackColor));
        painter->drawRoundedRect(track, radius, radius);
        const double span = maxValue - minValue;
        // An empty or reversed range counts as no progress. From 0 to 100, a value of 25 gives
        // 0.25, which fills 40 of 160 pixels.
        double share = span > 0 ? (value_ - minValue) / span : 0;
        // std::clamp would let NaN through, so values that are not finite are turned into an empty
        // bar first.
        share = std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : 0;
        if (share > 0) {
            painter->setBrush(toQColor(fillColor));
            painter->drawRoundedRect(QRectF(0, 0, width() * share, height()), radius, radius);
        }
    } else {
        // Twelve spokes, the leading one darkest, turning once a second.
        const QPointF centre(width() / 2.0, height() / 2.0);
        const double outer = std::min(width(), height()) / 2.0;
        // A turn of 0.25 makes spoke 3 the leader; a turn of exactly 1 gives 12, which the
        // remainder brings back to 0.
        const int lead = int(std::floor(turn_ * 12)) % 12;
        QPen pen;
        pen.setWidthF(std::max(1.5, outer / 5));
        pen.setCapStyle(Qt::RoundCap);
        for (int i = 0; i < 12; ++i) {
            const double angle = i * M_PI / 6;
            // Counts the spokes back from the leader. With lead 3, spoke 3 has age 0 and is
            // opaque, while spoke 4 has age 11 and would get 0.08, so it is held at 0.15.
            const int age = (lead - i + 12) % 12;
            QColor colour(90, 90, 90);
            colour.setAlphaF(std::max(0.15, 1.0 - age / 12.0));
            pen.setColor(colour);
            painter->setPen(pen);
            // Widget y grows downwards, so the negated cosine puts spoke 0 at the top and the
            // following ones clockwise.
            const QPointF dir(std::sin(angle), -std::cos(angle));
            painter->drawLine(centre + dir * outer * 0.45, centre + dir * outer * 0.9);
        }
    }
    painter->restore();
}
