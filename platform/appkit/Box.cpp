/*
 * Paints the separator as one filled rectangle from the top left. Setting the bounds also records
 * the frame of that moment, and reading them scales by how far the frame has changed since.
 */
#include "platform/appkit/Box.hpp"

#include "platform/appkit/Drawing.hpp"
#include "platform/appkit/QtConversions.hpp"

#include <QPainter>

#include <algorithm>

Box::Box(QWidget* parent) : View(parent) {}

Size Box::boundsSize() const {
    const Size frame{double(width()), double(height())};
    if (!hasBoundsSize_) return frame;
    auto scaled = [](double bounds, double now, double then) {
        // Bounds 100 wide set on a 50-wide frame read as 200 once it is 100 wide; a side that was
        // 0 keeps its bounds.
        return then > 0 ? bounds * now / then : bounds;
    };
    return Size{scaled(boundsSize_.width, frame.width, frameAtBounds_.width),
                scaled(boundsSize_.height, frame.height, frameAtBounds_.height)};
}

void Box::setBoundsSize(Size size) {
    hasBoundsSize_ = true;
    boundsSize_ = size;
    frameAtBounds_ = Size{double(width()), double(height())};
    update();
}

void Box::draw(const Rect&) {
    QPainter* painter = Drawing::current();
    if (!painter || borderType == BorderType::noBorder) return;
    // Less than a pixel still shows as one, as a hairline does on screen.
    const Size size = boundsSize();
    // A height of 0.1 fills one pixel, though not beyond the frame.
    const double w = std::min<double>(width(), std::max(1.0, size.width));
    const double h = std::min<double>(height(), std::max(1.0, size.height));
    painter->fillRect(QRectF(0, 0, w, h), toQColor(borderColor));
}
