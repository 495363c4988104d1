#pragma once
// A path of moves, lines, cubic curves and closes, built as the Mac's Bézier path builds it, in
// view coordinates (y grows downwards). Arcs are appended as cubic curves, as the Mac does.

#include "platform/appkit/Geometry.hpp"

#include <cstdint>
#include <vector>

class BezierPath {
public:
    enum class ElementType { moveTo, lineTo, curveTo, closePath };

    void move(Point to);
    void line(Point to);
    // A cubic curve to `to` with two control points.
    void curve(Point to, Point controlPoint1, Point controlPoint2);
    void close();
    // An arc about the centre from one angle to another, in degrees measured as on the Mac (0 on
    // the right, growing counter-clockwise on screen); clockwise runs the other way. It starts
    // with a line from the current point, or a move when the path is empty.
    void appendArc(Point withCenter, double radius, double startAngle, double endAngle, bool clockwise);

    std::int64_t elementCount() const { return std::int64_t(elements_.size()); }
    // The element's type; its points go into `points` (one for a move or line, the two control
    // points and the end point for a curve, none for a close).
    ElementType element(std::int64_t at, Point points[3]) const;

private:
    struct Element {
        ElementType type;
        Point points[3];
    };
    std::vector<Element> elements_;
};
