/*
 * Keeps a water gauge moving by splitting the work between a timer and the paint event. The first
 * drawing creates two empty wave layers and a repeating timer; each tick samples memory, works out
 * level, outlines and colours, stores them in the layers and asks for a repaint. Painting reads
 * the layers, composes the waves in an off-screen image, cuts that to a circle and puts the rim on
 * top. Mask and rim are cached between frames because only the waves change.
 */
#include "app/View/StatusDetailMemoryView.hpp"

#include "app/System.hpp"
#include "platform/appkit/Drawing.hpp"
#include "platform/appkit/QtConversions.hpp"
#include "platform/foundation/Timer.hpp"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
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

// Makes the painter current for the length of the call, since draw(const Rect&) fetches it through
// Drawing::current() and paints nothing without one.
void StatusDetailMemoryView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    Drawing::Scope scope(&painter);
    draw(fromQRect(QRectF(event->rect())));
}

void StatusDetailMemoryView::draw(const Rect& dirtyRect) {
    View::draw(dirtyRect);
    // Twice the view's width, so the outline runs past the right edge of the window. It is renewed
    // at each drawing, and the next tick builds its paths from it.
    waveWidth = bounds().width * 2;
    // An empty first layer marks the first drawing, so the setup and its timer are made only once.
    if (!waveShapeLayer) draw();
    const double side = min(frame().width, frame().height);
    // The largest square that fits, at the origin: a view of 120 by 100 gives a side of 100.
    bounds_ = Rect{0, 0, side, side};
    Layer& backing = layer();
    backing.cornerRadius = side * 0.5;
    backing.borderColor = rimColor;
    backing.borderWidth = rimWidth;

    QPainter* painter = Drawing::current();
    if (!painter) return;
    paintGauge(*painter, side);
}

namespace {

// The circular window and the rim of a gauge of one size, drawn once: antialiased shapes in
// translucent colours are slow to rasterise, and neither changes from one frame to the next.
struct GaugeWindow {
    // Zero never equals a computed size, which is at least 1, so the first call builds the images.
    int pixels = 0;
    QImage mask;
    QImage rim;
};

// One window is shared by all gauges. The reference stays valid, but a call for another pixel size
// replaces the images behind it.
const GaugeWindow& windowOf(double side, double ratio) {
    static GaugeWindow window;
    // Rounded up to cover a fraction of a pixel: 99 at a ratio of 1.25 is 123.75, so 124.
    const int pixels = std::max(1, static_cast<int>(std::ceil(side * ratio)));
    if (window.pixels == pixels) return window;
    window.pixels = pixels;
    const QRectF all(0, 0, side, side);
    auto blank = [&] {
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        // A new QImage holds undefined pixels, so it has to be cleared before anything is drawn on
        // it.
        image.fill(Qt::transparent);
        return image;
    };
    window.mask = blank();
    {
        QPainter p(&window.mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(all);
    }
    window.rim = blank();
    {
        QPainter p(&window.rim);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(toQColor(rimColor));
        pen.setWidthF(rimWidth);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Inset by half the pen's width, 3 of 6, so the outer edge of the stroke meets the circle
        // of the mask and is not cut off by the image.
        p.drawEllipse(all.adjusted(rimWidth / 2, rimWidth / 2, -rimWidth / 2, -rimWidth / 2));
    }
    return window;
}

} // namespace

void StatusDetailMemoryView::paintGauge(QPainter& painter, double side) {
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const GaugeWindow& window = windowOf(side, ratio);
    QImage water(window.pixels, window.pixels, QImage::Format_ARGB32_Premultiplied);
    water.setDevicePixelRatio(ratio);
    water.fill(Qt::transparent);
    QImage wave = water;
    for (const auto* layer : {&waveShapeLayer, &waveShapeLayerT}) {
        // Until the first tick the layers have neither outline nor colour, and just the rim shows.
        if (!*layer || (*layer)->path.empty() || !(*layer)->fillColor) continue;
        const Color& color = *(*layer)->fillColor;
        QPolygonF outline;
        outline.reserve(static_cast<qsizetype>((*layer)->path.size()));
        // Path points count upwards from the bottom and Qt counts downwards from the top: on a
        // side of 100, a height of 30 lands at 70.
        for (const Point& point : (*layer)->path)
            outline << QPointF(point.x, side - point.y);
        // Each wave is filled opaque and laid on with its colour's opacity, which looks the same
        // as filling it translucent and takes a fraction of the time.
        wave.fill(Qt::transparent);
        {
            QPainter p(&wave);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(toQColor(Color{color.red, color.green, color.blue, 1}));
            p.drawPolygon(outline);
        }
        QPainter p(&water);
        p.setOpacity(std::clamp(color.alpha, 0.0, 1.0));
        p.drawImage(QPointF(0, 0), wave);
    }
    {
        QPainter p(&water);
        // Keeps the water only where the mask is opaque and fades it along the antialiased edge;
        // outside the circle it becomes transparent.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(QPointF(0, 0), window.mask);
    }
    painter.drawImage(QPointF(0, 0), water);
    painter.drawImage(QPointF(0, 0), window.rim);
}

void StatusDetailMemoryView::draw() {
    setWantsLayer(true);
    waveShapeLayer = ShapeLayer{bounds(), {}, std::nullopt};
    waveShapeLayerT = ShapeLayer{bounds(), {}, std::nullopt};
    // Every tenth of a second. The block holds a plain pointer to the view, which is why the
    // destructor invalidates the timer.
    waveTime = Timer::scheduledTimer(0.1, true, {}, [this](Timer&) { getCurrentWave(); });
}

std::vector<Point> StatusDetailMemoryView::wavePath(double p, double period) const {
    constexpr double pi = std::numbers::pi;
    const double W = waveWidth;
    const double h = waveHeights;
    // The factors are single precision, as the sine and the sum are.
    const double s = waveVolatility * static_cast<double>(std::sin(static_cast<float>(p * pi * 2 / period)));
    std::vector<Point> path;
    path.reserve(static_cast<std::size_t>(std::max(0.0, W)) + 6);
    path.push_back({0, s});
    // Fits the same 300 degrees of sine into any width, so a wider view gets a longer wave, not
    // more of them.
    const float stretch = static_cast<float>(300 / W);
    // Subtracted below, so a growing p moves the wave to the right; 540 more brings it back to the
    // same shape.
    const float phase = static_cast<float>(p * pi / 270);
    double y = 0;
    for (double x = 0.000001; x < W; x += 1) {
        const float angle = static_cast<float>(x * pi / 180);
        y = static_cast<double>(20.0f * std::sin(stretch * angle - phase) + static_cast<float>(h));
        path.push_back({x, y});
    }
    // Down the right edge, back along the bottom and up to the start: the closed outline fills
    // everything below the curve.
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
    // Percentage in use less 10, taken directly as a height: 8 of 16 gigabytes give 40, and the
    // curve swings 20 to either side of it. Wired pages are not counted.
    waveHeights = used / physical * 100 - 10;
    offset = offset + waveSpeed;
    offsetT = offsetT + waveSpeedT;

    if (waveShapeLayer) waveShapeLayer->path = wavePath(offset, waveWidth);
    if (waveShapeLayerT)
        waveShapeLayerT->path = wavePath(offsetT, bounds_.width > 0 ? bounds_.width : bounds().width);

    // The high colour stands unless a branch below replaces it. Because of the 10 subtracted
    // above, the limits 20 and 75 mean 30 and 85 percent in use.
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
