#pragma once
// The drawing state of the view being drawn: a view's draw() paints through these calls into the
// painter its paint event set up, with a current fill colour as on the Mac.

#include "platform/appkit/Color.hpp"
#include "platform/appkit/Geometry.hpp"

class QPainter;

class Drawing {
public:
    // Makes painter the current context while it lives; contexts nest.
    class Scope {
    public:
        explicit Scope(QPainter* painter);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        QPainter* previous_;
        Color previousFill_;
    };

    // The painter of the view being drawn, or nullptr outside drawing.
    static QPainter* current();
    static void setFill(const Color& color);
    static Color fill();
    // Copies the current fill colour into the rectangle, alpha included: what was drawn there is
    // replaced, not blended with.
    static void rectFill(const Rect& rect);
    // Blends the current fill colour over the rectangle.
    static void rectFillBlended(const Rect& rect);
};
