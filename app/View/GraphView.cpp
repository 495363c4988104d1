/*
 * Turns redraw requests into paint passes and supplies the drawing steps the graphs share. redraw
 * sets a flag and schedules an update; draw clears the flag, obtains a context for the current
 * bounds and hands it to the subclass's drawGraph. The helpers place things from the view's bounds
 * or from the bar rectangle passed in. Successive segments are linked by a clip rectangle that the
 * caller owns and drawClipRect advances.
 */
#include "app/View/GraphView.hpp"

#include "app/UIInfo.hpp"
#include "app/View/UIUtil.hpp"

#include <QApplication>

#include <cmath>

namespace {

Color textColorOfTheme() {
    MyUI style = UIInfo::nsMyUI("dashboard_graphic_font");
    // The theme's red, green and blue are divided by 255, so 204 becomes 0.8; alpha is passed on
    // as it is.
    return Color::colorWithRed(style.red / 255.0, style.green / 255.0, style.blue / 255.0, style.alpha);
}

} // namespace

GraphView::GraphView(QWidget* parent) : View(parent) {}

Font GraphView::barChartLegendNameFont() {
    return Font::fontWithName(QApplication::font().family().toStdString() + "-Bold", 11);
}

Font GraphView::barChartLegendSizeTextFont() {
    return Font::systemFont(11);
}

std::string GraphView::localized(const std::string& label) {
    return UIUtil::localizedString(label);
}

void GraphView::redraw() {
    setNeedsDisplay(true);
}

void GraphView::setNeedsDisplay(bool needs) {
    needsDisplay_ = needs;
    if (needs) update();
}

void GraphView::draw(const Rect& dirtyRect) {
    View::draw(dirtyRect);
    // Cleared before drawGraph, so a request made during the drawing is still recorded for the
    // next pass.
    needsDisplay_ = false;
    std::unique_ptr<GraphicsContext> context = GraphicsContext::current(bounds().height);
    drawGraph(context.get());
}

Rect GraphView::barChartRectangle(double offset) const {
    const Rect b = bounds();
    // For a view 500 by 150 with offset 20 this gives x 120, y 90, width 360 and height 20.
    return Rect{Constants::marginSize + Constants::barCategoryWidth,
                b.height - Constants::marginSize - Constants::barHeight - offset,
                b.width - 2 * Constants::marginSize - Constants::barCategoryWidth, Constants::barHeight};
}

void GraphView::drawRoundedRect(const Rect& rect, GraphicsContext* inContext, double radius,
                                const Color& borderColor, const Color& fillColor) {
    if (!inContext) return;
    // The line width stays set afterwards: the legend squares are stroked with it.
    inContext->setLineWidth(1);
    inContext->fillStrokeRoundedRect(rect, radius, fillColor, borderColor);
}

void GraphView::drawClipRect(GraphicsContext* context, const Rect& barChartRect, Rect& clipRect,
                             double percent, const SegmentColors& colors) {
    // A share that is no number (figures read as zeros) takes no room.
    if (!std::isfinite(percent)) percent = 0;
    // percent is a fraction: a bar 360 wide at 0.25 gives 90, so a clip starting at x 120 moves on
    // to 210. Rounding down keeps widths whole and can leave a narrow strip at the right end.
    clipRect.width = std::floor(barChartRect.width * percent);
    if (context) {
        context->saveGState();
        context->clip(clipRect);
        // The whole bar is drawn and only the clip limits it, so rounded corners appear at the
        // bar's ends and not between segments.
        drawRoundedRect(barChartRect, context, Constants::barChartCornerRadius, colors.strokeColor,
                        colors.fillColor);
        context->restoreGState();
    }
    clipRect.x = clipRect.x + clipRect.width;
}

void GraphView::drawLegendInfo(GraphicsContext* context, const Rect& barChartRect, int index,
                               const std::string& name, const std::string& text, int legendCount,
                               const SegmentColors& colors) {
    if (!context) return;
    // With a bar 360 wide and five entries a column is 72, so index 2 starts 144 from the bar's
    // left and its name has 72 - 8 - 10 = 54.
    const double column = barChartRect.width / legendCount;
    const Rect square{barChartRect.x + std::floor(index * column), barChartRect.y - Constants::marginSize,
                      Constants::barChartLegendSquareSize, Constants::barChartLegendSquareSize};
    context->fillStrokeRect(square, colors.fillColor, colors.strokeColor);

    const ParagraphStyle style{TextAlignment::left, 0};
    const Color color = textColorOfTheme();
    AttributedString nameText{name, color, barChartLegendNameFont(), style};
    const Size nameSize = context->measure(nameText);
    const Rect nameRect{square.x + square.width + Constants::legendTextMargin, square.y,
                        column - Constants::barChartLegendSquareSize - 2 * Constants::legendTextMargin,
                        nameSize.height};
    context->drawText(nameText, nameRect);

    AttributedString valueText{text, color, barChartLegendSizeTextFont(), style};
    const Size valueSize = context->measure(valueText);
    Rect valueRect = nameRect;
    valueRect.y -= valueSize.height;
    context->drawText(valueText, valueRect);
}

void GraphView::drawCategoryInfo(GraphicsContext* inContext, double offset, const std::string& image,
                                 const std::string& text) {
    if (!inContext) return;
    const Color color = textColorOfTheme();
    const Rect b = bounds();
    // For a height of 150 and offset 20 the icon's lower edge is at 70 and the caption's at 50.
    const Rect imageRect{Constants::marginSize, b.height - Constants::barCategoryImageHeight - offset,
                         Constants::barCategoryImageWidth, Constants::barCategoryImageHeight};
    inContext->drawImage(image, imageRect);
    const Rect textRect{Constants::marginSize, imageRect.y - Constants::barCategoryTextHeight,
                        Constants::barCategoryImageWidth, Constants::barCategoryTextHeight};
    inContext->drawText(
        AttributedString{text, color, barChartLegendSizeTextFont(), ParagraphStyle{TextAlignment::center, 0}},
        textRect);
}
