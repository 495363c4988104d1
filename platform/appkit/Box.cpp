#include "platform/appkit/Box.hpp"

#include "platform/appkit/Drawing.hpp"
#include "platform/appkit/QtConversions.hpp"

#include <QPainter>

#include <algorithm>

Box::Box(QWidget* parent) : View(parent) {}

Size Box::boundsSize() const {
    return hasBoundsSize_ ? boundsSize_ : Size{double(width()), double(height())};
}

void Box::setBoundsSize(Size size) {
    hasBoundsSize_ = true;
    boundsSize_ = size;
    update();
}

void Box::draw(const Rect&) {
    QPainter* painter = Drawing::current();
    if (!painter || borderType == BorderType::noBorder) return;
    // Less than a pixel still shows as one, as a hairline does on screen.
    const Size size = boundsSize();
    const double w = std::min<double>(width(), std::max(1.0, size.width));
    const double h = std::min<double>(height(), std::max(1.0, size.height));
    painter->fillRect(QRectF(0, 0, w, h), toQColor(borderColor));
}
