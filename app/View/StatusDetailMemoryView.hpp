#pragma once
// The popover's water-wave gauge of used memory: two filled sine waves in a circular window with
// a coloured rim, moving sideways ten times a second, their level rising with the memory in use
// (active, inactive and compressed pages) and their colour changing with the level. It starts
// itself at its first drawing and samples memory on its own timer from then on.

#include "platform/appkit/Color.hpp"
#include "platform/appkit/Geometry.hpp"
#include "platform/appkit/View.hpp"

#include <memory>
#include <optional>
#include <vector>

class QPainter;
class Timer;

class StatusDetailMemoryView : public View {
public:
    // A filled shape over the gauge: a closed outline in the gauge's coordinates (origin at the
    // lower-left corner, y growing upwards).
    struct ShapeLayer {
        Rect frame;
        std::vector<Point> path;
        std::optional<Color> fillColor;
    };

    explicit StatusDetailMemoryView(QWidget* parent = nullptr);
    ~StatusDetailMemoryView() override;

    double waveVolatility = 5;
    std::shared_ptr<Timer> waveTime;
    double waveWidth = 100;
    double waveHeights = 30;
    std::optional<ShapeLayer> waveShapeLayer;
    std::optional<ShapeLayer> waveShapeLayerT;
    Color waveShapeColor = Color::colorWithRed(200 / 255.0, 200 / 255.0, 169 / 255.0, 0.6);
    Color waveShapeColorT = Color::colorWithRed(252 / 255.0, 157 / 255.0, 154 / 255.0, 0.5);
    double waveSpeed = 5;
    double waveSpeedT = 3;
    double offset = 300;
    double offsetT = 0;

    // The setup of the first drawing: the two wave layers and the timer.
    void draw();
    // One animation tick.
    void getCurrentWave();
    static double min(double a, double b) { return a > b ? b : a; }

    // The square the gauge draws in, set at every drawing.
    const Rect& gaugeBounds() const { return bounds_; }
    // The one outline of a wave for phase p, over waveWidth, around level waveHeights; `period`
    // is the length over which the start point's swing repeats.
    std::vector<Point> wavePath(double p, double period) const;

protected:
    void draw(const Rect& dirtyRect) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void paintGauge(QPainter& painter, double side);

    Rect bounds_;
};
