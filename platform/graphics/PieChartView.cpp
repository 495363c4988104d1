/*
 * Draws a pie from the first data set and tells which slice was clicked. sliceAngles turns values
 * into sweeps, which painting, labels and hit testing share, so the three agree on slice order.
 * While a build-up runs, draw paints straight to the screen; otherwise it keeps two pictures, one
 * of the finished pie and one of the ring, hole and centre text, and compares snapshots of the
 * settings to know when to paint them again. Animations write the two phases, which those
 * snapshots include.
 */
#include "platform/graphics/PieChartView.hpp"

#include "platform/appkit/Animation.hpp"
#include "platform/appkit/Drawing.hpp"
#include "platform/appkit/Font.hpp"
#include "platform/appkit/QtConversions.hpp"
#include "platform/appkit/TextFit.hpp"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The sum of the entries that can be drawn; 0 when there is nothing to share out.
double drawableTotal(const PieChartDataSet& set) {
    // Values that are negative, zero, infinite or not a number are left out. Two entries of 1e308
    // add up to infinity, which also counts as nothing to share out.
    double total = 0;
    for (const PieChartDataEntry& entry : set.entries)
        if (std::isfinite(entry.value) && entry.value > 0) total += entry.value;
    return std::isfinite(total) ? total : 0;
}

QRectF circle(QPointF centre, double radius) {
    return {centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius};
}

} // namespace

PieChartView::PieChartView(QWidget* parent) : View(parent) {}

// Defined here because the header only declares Animation, and the unique_ptr members need the
// whole type to destroy it.
PieChartView::~PieChartView() = default;

void PieChartView::setData(std::optional<PieChartData> data) {
    data_ = std::move(data);
    update();
}

// The colours and the gap stay, so later entries can reuse them; with no entries there are no
// angles and no slices.
void PieChartView::clearValues() {
    if (!data_) return;
    for (PieChartDataSet& set : data_->dataSets)
        set.entries.clear();
    update();
}

void PieChartView::animate(double xAxisDuration, double yAxisDuration) {
    // The phase is taken by reference to the member, so one lambda serves both axes. A duration of
    // zero or less jumps to the final state with no animation object.
    auto axis = [this](double duration, double& phase, std::unique_ptr<Animation>& animation) {
        animation.reset();
        if (duration <= 0) {
            phase = 1;
            return;
        }
        phase = 0;
        animation = std::make_unique<Animation>(std::vector<Animation::KeyValue>{{0, 0}, {1, 1}}, duration, 1,
                                                [this, &phase](double value) {
                                                    phase = value;
                                                    update();
                                                });
        animation->start();
    };
    axis(xAxisDuration, phaseX_, animationX_);
    axis(yAxisDuration, phaseY_, animationY_);
    update();
}

bool PieChartView::isAnimating() const {
    // A null pointer is normal here: an axis with no duration, or a finished call, has none.
    return (animationX_ && animationX_->isRunning()) || (animationY_ && animationY_->isRunning());
}

void PieChartView::finishAnimation() {
    animationX_.reset();
    animationY_.reset();
    // A build-up cut short would leave the phases somewhere between 0 and 1, so they are set to
    // their end values.
    phaseX_ = phaseY_ = 1;
    update();
}

// Gives one angle per entry, 0 for one that cannot be drawn, so an index here also fits the
// entries, the colours and the click callback. Values 1 and 3 give 90 and 270 degrees, or 45 and
// 135 at a phaseY_ of 0.5.
std::vector<double> PieChartView::sliceAngles() const {
    std::vector<double> angles;
    if (!data_ || data_->dataSets.empty()) return angles;
    const PieChartDataSet& set = data_->dataSets.front();
    const double total = drawableTotal(set);
    for (const PieChartDataEntry& entry : set.entries) {
        const bool drawable = total > 0 && std::isfinite(entry.value) && entry.value > 0;
        angles.push_back(drawable ? entry.value / total * 360.0 * phaseY_ : 0.0);
    }
    return angles;
}

void PieChartView::draw(const Rect&) {
    QPainter* painter = Drawing::current();
    if (!painter) return;
    const double scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // A build-up changes every frame and a scaled painter would blur the picture: both draw as is.
    if (isAnimating() || painter->worldTransform().type() > QTransform::TxTranslate || width() <= 0 ||
        height() <= 0) {
        // Forgetting the snapshot makes the next plain drawing build the picture anew.
        drawn_.reset();
        picture_ = QImage();
        paint(*painter, true, true);
        return;
    }
    // The values follow the field order of Drawn. A new setting that paint reads must be added to
    // both, or a change of it would leave the old picture showing.
    Drawn now{data_,
              phaseX_,
              phaseY_,
              centerAttributedText,
              holeColor,
              holeRadiusPercent,
              transparentCircleRadiusPercent,
              transparentCircleColor,
              drawEntryLabelsEnabled,
              width(),
              height(),
              scale};
    if (!drawn_ || !(*drawn_ == now)) {
        // Sized in device pixels and rounded up so no edge is lost: 101 units at a scale of 1.5
        // need 152 pixels. The ratio set next lets paint go on working in view units.
        picture_ = QImage(QSize(int(std::ceil(width() * scale)), int(std::ceil(height() * scale))),
                          QImage::Format_ARGB32_Premultiplied);
        picture_.setDevicePixelRatio(scale);
        picture_.fill(Qt::transparent);
        QPainter onPicture(&picture_);
        paint(onPicture, true, false);
        // The ring, hole and centre text lie over the slices and rarely change: kept apart.
        Drawn over = now;
        // Cleared in the copy only, so new slice values leave the upper picture valid while the
        // main snapshot still notices them.
        over.data.reset();
        if (!overDrawn_ || !(*overDrawn_ == over)) {
            overPicture_ = QImage(picture_.size(), QImage::Format_ARGB32_Premultiplied);
            overPicture_.setDevicePixelRatio(scale);
            overPicture_.fill(Qt::transparent);
            QPainter onOver(&overPicture_);
            paint(onOver, false, true);
            overDrawn_ = std::move(over);
        }
        onPicture.drawImage(QPointF(0, 0), overPicture_);
        drawn_ = std::move(now);
    }
    painter->drawImage(QPointF(0, 0), picture_);
}

void PieChartView::paint(QPainter& on, bool slices, bool over) const {
    QPainter* painter = &on;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Two units stay free around the rim, and a tiny view gives radius 0 rather than a negative
    // one.
    const double radius = std::max(0.0, std::min(width(), height()) / 2.0 - 2);
    const QPointF centre(width() / 2.0, height() / 2.0);

    if (slices && data_ && !data_->dataSets.empty()) {
        const PieChartDataSet& set = data_->dataSets.front();
        const std::vector<double> angles = sliceAngles();
        // The gap is measured along the rim, so it keeps its width whatever the pie's size.
        const double gap = radius > 0 ? set.sliceSpace / radius * 180.0 / std::numbers::pi : 0;
        // Angles run counterclockwise from three o'clock, so 90 is the top. At phaseX_ 0 the start
        // is 360, at 0.5 it is 225, and it reaches 90 at 1.
        double start = 90.0 + (1.0 - phaseX_) * 270.0;
        painter->setPen(Qt::NoPen);
        for (std::size_t i = 0; i < angles.size(); ++i) {
            const double sweep = angles[i];
            if (sweep <= 0) continue;
            // A slice no wider than the gap is drawn whole, otherwise it would vanish.
            const double drawn = sweep > gap ? sweep - gap : sweep;
            const Color color = i < set.colors.size() ? set.colors[i] : Color::black();
            painter->setBrush(toQColor(color));
            // Qt counts in sixteenths of a degree, and a negative span runs clockwise. Half the
            // gap goes to each side: a start of 90, a sweep of 90 and a gap of 2 give 1424 and
            // -1408.
            painter->drawPie(circle(centre, radius), int(std::lround((start - (sweep - drawn) / 2) * 16)),
                             int(std::lround(-drawn * 16)));
            start -= sweep;
        }
        if (drawEntryLabelsEnabled) paintLabels(*painter, centre, radius);
    }

    if (!over) {
        painter->restore();
        return;
    }
    painter->setPen(Qt::NoPen);
    // The ring goes first, so the hole covers its middle: with 0.55 and 0.5 a band of 0.05 of the
    // radius remains.
    if (transparentCircleRadiusPercent > 0) {
        painter->setBrush(toQColor(transparentCircleColor));
        painter->drawEllipse(circle(centre, radius * transparentCircleRadiusPercent));
    }
    if (holeRadiusPercent > 0) {
        painter->setBrush(toQColor(holeColor));
        painter->drawEllipse(circle(centre, radius * holeRadiusPercent));
    }
    if (!centerAttributedText.string.empty()) {
        const QString text = QString::fromStdString(centerAttributedText.string);
        const double inside = radius * (holeRadiusPercent > 0 ? std::min(holeRadiusPercent, 1.0) : 1.0);
        QFont font = centerAttributedText.font ? toQFont(*centerAttributedText.font) : painter->font();
        // The text keeps inside the hole: the chord through the middle of its line, less a margin.
        auto room = [inside](const QFont& f) {
            const double half = QFontMetricsF(f).height() / 2;
            return half < inside ? 2 * std::sqrt(inside * inside - half * half) - 4 : 0.0;
        };
        auto needed = [&text](const QFont& f) { return QFontMetricsF(f).horizontalAdvance(text); };
        // As a field shrinks a word too wide for it: down to two thirds of its size.
        const double full = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
        for (double size = full; needed(font) > room(font) && size - 0.5 >= full * 2 / 3;) {
            size -= 0.5;
            if (font.pixelSize() > 0)
                font.setPixelSize(static_cast<int>(size));
            else
                font.setPointSizeF(size);
        }
        if (needed(font) > room(font) + 0.5)
            TextFit::report(
                {TextFitReport::Kind::cut, centerAttributedText.string, needed(font), room(font), this});
        painter->setFont(font);
        painter->setPen(toQColor(centerAttributedText.foregroundColor.value_or(Color::black())));
        painter->drawText(circle(centre, inside), Qt::AlignCenter | Qt::TextWordWrap, text);
    }
    painter->restore();
}

void PieChartView::paintLabels(QPainter& painter, QPointF centre, double radius) const {
    const PieChartDataSet& set = data_->dataSets.front();
    const std::vector<double> angles = sliceAngles();
    // Halfway out from the hole's edge (the centre when there is none) to the rim.
    const double hole = std::clamp(holeRadiusPercent, 0.0, 1.0);
    const double out = radius * (hole > 0 ? (1 + hole) / 2 : 0.6);
    painter.setPen(toQColor(Color::white()));
    painter.setFont(toQFont(Font::systemFont(11)));
    double start = 90.0 + (1.0 - phaseX_) * 270.0;
    for (std::size_t i = 0; i < angles.size() && i < set.entries.size(); ++i) {
        const double sweep = angles[i];
        if (sweep <= 0) continue;
        const double middle = (start - sweep / 2) * std::numbers::pi / 180.0;
        // Moved on before the empty label is skipped, or the later labels would sit on the wrong
        // slices.
        start -= sweep;
        if (set.entries[i].label.empty()) continue;
        // The sine is negated because y grows downward on the screen.
        const QPointF at = centre + QPointF(std::cos(middle) * out, -std::sin(middle) * out);
        // The box only centres the text on the point; its size leaves the label room to spread.
        const QRectF box(at.x() - radius, at.y() - radius, 2 * radius, 2 * radius);
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine,
                         QString::fromStdString(set.entries[i].label));
    }
}

void PieChartView::mousePressEvent(QMouseEvent* event) {
    View::mousePressEvent(event);
    if (!chartValueSelected) return;
    const QPointF offset = event->position() - QPointF(width() / 2.0, height() / 2.0);
    const double radius = std::min(width(), height()) / 2.0;
    if (std::hypot(offset.x(), offset.y()) > radius) return;
    // Clockwise from the top, as the slices are laid out.
    double angle = std::atan2(offset.x(), -offset.y()) * 180.0 / std::numbers::pi;
    if (angle < 0) angle += 360;
    double end = 0;
    const std::vector<double> angles = sliceAngles();
    for (std::size_t i = 0; i < angles.size(); ++i) {
        end += angles[i];
        // An angle exactly on a border belongs to the next slice.
        if (angles[i] > 0 && angle < end) {
            chartValueSelected(*this, i);
            return;
        }
    }
}
