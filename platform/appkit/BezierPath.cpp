/*
 * Records path segments in one growing list, each holding its kind and three point slots, and
 * hands them back by index. An arc is not stored as such: appendArc turns it into a joining move
 * or line followed by cubic curves, through the same calls a caller would use.
 */
#include "platform/appkit/BezierPath.hpp"

#include <algorithm>
#include <cmath>

void BezierPath::move(Point to) {
    elements_.push_back({ElementType::moveTo, {to, {}, {}}});
}

void BezierPath::line(Point to) {
    elements_.push_back({ElementType::lineTo, {to, {}, {}}});
}

void BezierPath::curve(Point to, Point controlPoint1, Point controlPoint2) {
    elements_.push_back({ElementType::curveTo, {controlPoint1, controlPoint2, to}});
}

void BezierPath::close() {
    elements_.push_back({ElementType::closePath, {{}, {}, {}}});
}

void BezierPath::appendArc(Point c, double radius, double startAngle, double endAngle, bool clockwise) {
    constexpr double degree = M_PI / 180;
    double a0 = startAngle * degree;
    double a1 = endAngle * degree;
    // Counter-clockwise angles grow; clockwise ones shrink. A full turn stays a full turn.
    double sweep = a1 - a0;
    // The loops bring the sweep to the wanted sign: 0 to 90 degrees clockwise becomes -270. Equal
    // angles give a full turn, not an empty arc.
    if (clockwise) {
        while (sweep >= 0)
            sweep -= 2 * M_PI;
        if (std::fabs(startAngle - endAngle) >= 360) sweep = -2 * M_PI;
    } else {
        while (sweep <= 0)
            sweep += 2 * M_PI;
        if (std::fabs(startAngle - endAngle) >= 360) sweep = 2 * M_PI;
    }
    // On screen y grows downwards, so the Mac's counter-clockwise is a negative y step.
    auto at = [&](double a) { return Point{c.x + radius * std::cos(a), c.y - radius * std::sin(a)}; };
    const Point first = at(a0);
    if (elements_.empty())
        move(first);
    else
        line(first);
    // One cubic covers at most a quarter turn, so 270 degrees takes three; the 1e-9 keeps rounding
    // from adding a fourth.
    const int pieces = std::max(1, int(std::ceil(std::fabs(sweep) / (M_PI / 2) - 1e-9)));
    const double step = sweep / pieces;
    // Negative for a clockwise step, which turns the control points the other way along the
    // tangents.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < pieces; ++i) {
        const double s = a0 + step * i, e = s + step;
        const Point p0 = at(s), p3 = at(e);
        const Point c1{p0.x - k * radius * std::sin(s), p0.y - k * radius * std::cos(s)};
        const Point c2{p3.x + k * radius * std::sin(e), p3.y + k * radius * std::cos(e)};
        curve(p3, c1, c2);
    }
}

BezierPath::ElementType BezierPath::element(std::int64_t at, Point points[3]) const {
    const Element& e = elements_[std::size_t(at)];
    for (int i = 0; i < 3; ++i)
        points[i] = e.points[i];
    return e.type;
}
