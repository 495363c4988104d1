/*
 * Draws a table row's background and selection highlight through an offscreen layer. The setters
 * store state and ask for a repaint; paintEvent then makes the layer current and runs drawLayer
 * and draw on it before copying it to the widget.
 */
#include "platform/appkit/TableRowView.hpp"

#include "platform/appkit/Drawing.hpp"
#include "platform/appkit/QtConversions.hpp"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

TableRowView::TableRowView(QWidget* parent) : View(parent) {}

TableRowView::TableRowView(const Rect& frame, QWidget* parent) : View(frame, parent) {}

void TableRowView::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

void TableRowView::setBackgroundColor(const Color& color) {
    backgroundColor_ = color;
    update();
}

void TableRowView::setSelectionHighlightStyle(SelectionHighlightStyle style) {
    highlightStyle_ = style;
    update();
}

// The highlight is filled second and so covers the background colour.
void TableRowView::draw(const Rect& dirtyRect) {
    QPainter* painter = Drawing::current();
    if (!painter) return;
    if (backgroundColor_) painter->fillRect(toQRect(dirtyRect), toQColor(*backgroundColor_));
    if (selected_ && highlightStyle_ == SelectionHighlightStyle::regular)
        painter->fillRect(toQRect(dirtyRect), palette().color(QPalette::Highlight));
}

void TableRowView::paintEvent(QPaintEvent* event) {
    const QRect dirty = event->rect();
    if (dirty.isEmpty()) return;
    const qreal ratio = devicePixelRatioF();
    // The layer holds device pixels: a dirty area of 100 by 20 at ratio 2 needs 200 by 40.
    QImage layerImage(dirty.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layerImage.setDevicePixelRatio(ratio);
    layerImage.fill(Qt::transparent);
    {
        QPainter layerPainter(&layerImage);
        // Shifts the layer so drawing code keeps using row coordinates: with the dirty area
        // starting at y = 20, row position 20 lands on the layer's top line.
        layerPainter.translate(-dirty.topLeft());
        Drawing::Scope scope(&layerPainter);
        const Rect dirtyRect = fromQRect(QRectF(dirty));
        drawLayer(dirtyRect);
        draw(dirtyRect);
    }
    QPainter painter(this);
    painter.drawImage(dirty.topLeft(), layerImage);
}
