#pragma once
// What views that draw themselves draw into: the few drawing calls of a graphics context, in the
// view's own coordinates (origin at the lower-left corner, y growing upwards, in points). A view
// asks for the context of its drawing with current(); tests hand in one that records the calls.

#include "platform/appkit/AttributedString.hpp"
#include "platform/appkit/Color.hpp"
#include "platform/appkit/Geometry.hpp"

#include <memory>
#include <string>

class GraphicsContext {
public:
    // The context of the view being drawn now, whose bounds are that high; none outside a view's
    // drawing.
    static std::unique_ptr<GraphicsContext> current(double height);

    virtual ~GraphicsContext() = default;

    virtual void saveGState() = 0;
    virtual void restoreGState() = 0;
    // Narrows the clip to the rectangle until the graphics state is restored.
    virtual void clip(const Rect& rect) = 0;
    virtual void setLineWidth(double width) = 0;
    // Fills the shape, then strokes its outline with the current line width.
    virtual void fillStrokeRoundedRect(const Rect& rect, double radius, const Color& fill,
                                       const Color& stroke) = 0;
    virtual void fillStrokeRect(const Rect& rect, const Color& fill, const Color& stroke) = 0;
    // The bundle's image of that name, scaled into the rectangle.
    virtual void drawImage(const std::string& name, const Rect& rect) = 0;
    // The text laid out in the rectangle, from its top edge; too long, it is drawn smaller (down to
    // two thirds of its size), then cut at the tail.
    virtual void drawText(const AttributedString& text, const Rect& rect) = 0;
    virtual Size measure(const AttributedString& text) = 0;
};
