#pragma once
// The spinning ring an overview screen shows in place of its module picture while the module
// scans: a circle drawn out and withdrawn every two seconds while the whole view turns once a
// second. Main thread only.

#include "platform/appkit/BezierPath.hpp"
#include "platform/appkit/Color.hpp"
#include "platform/appkit/Geometry.hpp"
#include "platform/appkit/View.hpp"

#include <QPainterPath>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Animation;

// The path as the drawing layer takes it, element by element.
QPainterPath CGPath(const BezierPath& path);

class ScanAnimationView : public View {
public:
    // A shape layer on the view's backing layer: where it sits, its outline and its stroke.
    struct RingLayer {
        Rect frame;
        QPainterPath path;
        Color fillColor = Color::clear();
        Color strokeColor;
        double lineWidth = 0;
        // How much of the outline is stroked, 0 to 1.
        double strokeEnd = 1;
    };

    explicit ScanAnimationView(QWidget* parent = nullptr);
    ~ScanAnimationView() override;

    Color loadColor = Color{1, 0.5, 0, 1};
    std::int64_t lineWidth = 10;
    std::int64_t radius = 68;
    // The ring made by the last loading(); none after reset().
    std::optional<RingLayer> asmLayer;

    // Removes every ring and animation; the view is idle again.
    void reset();
    // Adds a new ring and starts the stroke and the rotation. Without a backing layer nothing is
    // added and nothing turns.
    void loading();

    // What is on the backing layer: the rings, and the animations by key.
    const std::vector<RingLayer>& sublayers() const { return sublayers_; }
    std::vector<std::string> animationKeys() const;
    std::vector<std::string> ringAnimationKeys() const;
    double rotationAngle() const { return angle_; }

protected:
    void draw(const Rect& dirtyRect) override;

private:
    std::vector<RingLayer> sublayers_;
    std::unique_ptr<Animation> stroke_;
    std::unique_ptr<Animation> rotation_;
    double angle_ = 0;
};
