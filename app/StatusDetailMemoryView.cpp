/*
 * Draws a round gauge in which two waves rise with the memory in use. The first paint creates both
 * wave layers and starts a repeating timer. Each tick reads the memory figures, moves the waves,
 * rebuilds their outlines and colours and asks for a repaint, which fills them inside a circle.
 * Until the first tick the outlines are empty, so the rim appears without waves.
 */
#include "app/StatusDetailMemoryView.hpp"

#include "app/System.hpp"
#include "platform/appkit/Drawing.hpp"
#include "platform/appkit/QtConversions.hpp"
#include "platform/foundation/Timer.hpp"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {
const Color lowColor = Color::colorWithRed(131 / 255.0, 175 / 255.0, 155 / 255.0, 155 / 255.0);
const Color highColor = Color::colorWithRed(254 / 255.0, 67 / 255.0, 101 / 255.0, 1);
const Color rimColor = Color::colorWithRed(249 / 255.0, 205 / 255.0, 173 / 255.0, 0.9);
constexpr double rimWidth = 6;
} // namespace

StatusDetailMemoryView::StatusDetailMemoryView(QWidget* parent) : View(parent) {}

StatusDetailMemoryView::~StatusDetailMemoryView() {
    // The timer's block points at this view; it must not outlive it.
    if (waveTime) waveTime->invalidate();
}

void StatusDetailMemoryView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The scope makes this painter the current one, which draw fetches through Drawing::current().
    Drawing::Scope scope(&painter);
    draw(fromQRect(QRectF(event->rect())));
}

void StatusDetailMemoryView::draw(const Rect& dirtyRect) {
    View::draw(dirtyRect);
    // Set before the timer starts, because the ticks build their paths from this width and
    // wavePath divides by it.
    waveWidth = bounds().width * 2;
    // The layer's presence also shows that the timer runs, so later paints do not start a second
    // one.
    if (!waveShapeLayer) draw();
    // The circle takes the shorter side: a view of 200 by 120 gets one 120 across.
    const double side = min(frame().width, frame().height);
    bounds_ = Rect{0, 0, side, side};
    Layer& backing = layer();
    backing.cornerRadius = side * 0.5;
    backing.borderColor = rimColor;
    backing.borderWidth = rimWidth;

    QPainter* painter = Drawing::current();
    if (!painter) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The circular window hides whatever of the waves lies outside it.
    QPainterPath window;
    window.addEllipse(QRectF(0, 0, side, side));
    painter->setClipPath(window);
    for (const auto* wave : {&waveShapeLayer, &waveShapeLayerT}) {
        if (!*wave || (*wave)->path.empty() || !(*wave)->fillColor) continue;
        QPainterPath path;
        const auto& points = (*wave)->path;
        // Wave heights count upward from the bottom while the painter's y grows downward, so with
        // a side of 120 a height of 30 is drawn at 90.
        path.moveTo(points[0].x, side - points[0].y);
        for (std::size_t i = 1; i < points.size(); ++i)
            path.lineTo(points[i].x, side - points[i].y);
        path.closeSubpath();
        painter->fillPath(path, toQColor(*(*wave)->fillColor));
    }
    painter->setClipping(false);
    QPen pen(toQColor(rimColor));
    pen.setWidthF(rimWidth);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // A pen is centred on its line, so the inset of 3, half the rim width, keeps the whole rim
    // inside the square.
    painter->drawEllipse(QRectF(rimWidth / 2, rimWidth / 2, side - rimWidth, side - rimWidth));
    painter->restore();
}

void StatusDetailMemoryView::draw() {
    setWantsLayer(true);
    waveShapeLayer = ShapeLayer{bounds(), {}, std::nullopt};
    waveShapeLayerT = ShapeLayer{bounds(), {}, std::nullopt};
    waveTime = Timer::scheduledTimer(0.1, true, {}, [this](Timer&) { getCurrentWave(); });
}

// Returns a closed outline: the wave from left to right, then down to the base line and back. The
// wave swings 20 units either side of waveHeights. Its angle grows by 300 degrees over the full W,
// whatever W is, and a rising p shifts it to the right, by one full cycle for every 540. The
// period affects only s, the height of the first and last point.
std::vector<Point> StatusDetailMemoryView::wavePath(double p, double period) const {
    constexpr double pi = std::numbers::pi;
    const double W = waveWidth;
    const double h = waveHeights;
    // The factors are single precision, as the sine and the sum are.
    const double s = waveVolatility * static_cast<double>(std::sin(static_cast<float>(p * pi * 2 / period)));
    std::vector<Point> path;
    path.reserve(static_cast<std::size_t>(std::max(0.0, W)) + 6);
    path.push_back({0, s});
    const float stretch = static_cast<float>(300 / W);
    const float phase = static_cast<float>(p * pi / 270);
    // Declared outside the loop because the closing point at W repeats the last height.
    double y = 0;
    for (double x = 0.000001; x < W; x += 1) {
        const float angle = static_cast<float>(x * pi / 180);
        y = static_cast<double>(20.0f * std::sin(stretch * angle - phase) + static_cast<float>(h));
        path.push_back({x, y});
    }
    path.push_back({W, y});
    path.push_back({W, 0});
    path.push_back({0, 0});
    path.push_back({0, s});
    return path;
}

void StatusDetailMemoryView::getCurrentWave() {
    const System::MemoryUsage usage = System::memoryUsage();
    const double physical = System::physicalMemory();
    const double used = usage.active + usage.compressed + usage.inactive;
    // The percentage in use less 10, taken directly as a height in view units: half the memory in
    // use gives 50 - 10 = 40.
    waveHeights = used / physical * 100 - 10;
    offset = offset + waveSpeed;
    offsetT = offsetT + waveSpeedT;

    if (waveShapeLayer) waveShapeLayer->path = wavePath(offset, waveWidth);
    // The second wave's period is the side of the circle once a paint has set it, and the view's
    // width before that.
    if (waveShapeLayerT)
        waveShapeLayerT->path = wavePath(offsetT, bounds_.width > 0 ? bounds_.width : bounds().width);

    // The limits apply to the lowered figure, so they stand for 30 and 85 percent in use. At 50
    // percent the value is 40 and each wave has its own colour; at 90 percent it is 80 and both
    // keep highColor.
    Color first = highColor, second = highColor;
    if (waveHeights < 20) {
        first = second = lowColor;
    } else if (waveHeights < 75) {
        first = waveShapeColor;
        second = waveShapeColorT;
    }
    if (waveShapeLayer) waveShapeLayer->fillColor = first;
    if (waveShapeLayerT) waveShapeLayerT->fillColor = second;
    update();
}
