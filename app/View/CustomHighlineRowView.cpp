/*
 * Draws a list row in two layers: the base row first, then the selection colour or a clear fill
 * over the dirty rectangle.
 */
#include "app/View/CustomHighlineRowView.hpp"

#include "platform/appkit/Drawing.hpp"

CustomHighlineRowView::CustomHighlineRowView(const Rect& frame) : TableRowView(frame) {}

void CustomHighlineRowView::setTableSelectColor(const Color& color) {
    tableSelectColor = color;
}

void CustomHighlineRowView::draw(const Rect& dirtyRect) {
    TableRowView::draw(dirtyRect);
    Drawing::setFill(isSelected() ? tableSelectColor : Color::clear());
    Drawing::rectFill(dirtyRect);
}
