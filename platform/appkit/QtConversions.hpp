#pragma once
// How the plain records of this layer become Qt's paint: colours, fonts, rectangles.

#include "platform/appkit/Color.hpp"
#include "platform/appkit/Font.hpp"
#include "platform/appkit/Geometry.hpp"

#include <QColor>
#include <QFont>
#include <QRectF>

QColor toQColor(const Color& color);
Color fromQColor(const QColor& color);
// Sizes are in points, drawn one point per logical pixel as on the Mac, so a 69-point row and a
// 12-point font keep their proportions whatever the screen's dots per inch.
QFont toQFont(const Font& font);
QRectF toQRect(const Rect& rect);
Rect fromQRect(const QRectF& rect);
