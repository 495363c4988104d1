/*
 * Draws the parts of a bar chart: the segmented bar, its legend and the category picture with its
 * caption. draw wraps the current painter in a PainterGraphContext and passes it to drawGraph,
 * which can then call the drawing helpers. Their coordinates have the origin at the bottom left
 * with y growing upwards, and the context turns them over for the painter. Without a painter
 * drawGraph gets a null context: the helpers then paint nothing, but drawClipRect still advances
 * its rectangle.
 */
#include "app/GraphView.hpp"

#include "app/UIInfo.hpp"
#include "app/UIUtil.hpp"
#include "platform/appkit/Drawing.hpp"
#include "platform/appkit/Image.hpp"
#include "platform/appkit/QtConversions.hpp"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <map>
#include <optional>
#include <tuple>

namespace {

// A graph's coordinates on a painter whose origin is the view's top-left corner.
class PainterGraphContext final : public GraphContext {
public:
    PainterGraphContext(QPainter& painter, double height) : painter_(painter), height_(height) {
        painter_.setRenderHint(QPainter::Antialiasing);
    }

    void saveGState() override {
        painter_.save();
        // The painter knows nothing of lineWidth_, so it is kept on a stack of its own, in step
        // with the painter's. Saves and restores must be paired.
        lineWidths_.push_back(lineWidth_);
    }
    void restoreGState() override {
        painter_.restore();
        if (!lineWidths_.empty()) {
            lineWidth_ = lineWidths_.back();
            lineWidths_.pop_back();
        }
    }
    // Intersecting means that a clip can only shrink the drawable area; restoreGState is the way
    // to widen it again.
    void clip(const Rect& rect) override { painter_.setClipRect(flipped(rect), Qt::IntersectClip); }
    void setLineWidth(double width) override { lineWidth_ = width; }

    void fillStrokeRoundedRect(const Rect& rect, double radius, const Color& fill,
                               const Color& stroke) override {
        const QRectF box = flipped(rect);
        QPainterPath path;
        path.addRoundedRect(box, radius, radius);
        fillAndOutline(path, box, radius, fill, stroke);
    }

    void fillStrokeRect(const Rect& rect, const Color& fill, const Color& stroke) override {
        const QRectF box = flipped(rect);
        QPainterPath path;
        path.addRect(box);
        fillAndOutline(path, box, 0, fill, stroke);
    }

    void drawImage(const std::string& name, const Rect& rect) override {
        const QRectF box = flipped(rect);
        // Pixels per logical unit, so that the picture is rendered sharp on a high-density screen.
        const double ratio = painter_.device() ? painter_.device()->devicePixelRatioF() : 1.0;
        if (const QImage* picture = iconPicture(name, box.size(), ratio)) painter_.drawImage(box, *picture);
    }

    void drawText(const AttributedString& text, const Rect& rect) override {
        const QRectF box = flipped(rect);
        // The font and pen set here must not leak into later drawing, hence the save and restore
        // around them.
        painter_.save();
        painter_.setFont(toQFont(text.font.value_or(Font::systemFont(11))));
        painter_.setPen(toQColor(text.foregroundColor.value_or(Color::black())));
        QFontMetricsF metrics(painter_.font());
        // Text too wide for the box ends in an ellipsis. A box with a negative width, as in a very
        // narrow legend column, is treated as having none.
        const QString elided = metrics.elidedText(QString::fromStdString(text.string), Qt::ElideRight,
                                                  std::max(0.0, box.width()));
        const TextAlignment paragraph =
            text.paragraphStyle ? text.paragraphStyle->alignment : TextAlignment::natural;
        const int horizontal = paragraph == TextAlignment::center  ? Qt::AlignHCenter
                               : paragraph == TextAlignment::right ? Qt::AlignRight
                                                                   : Qt::AlignLeft;
        painter_.drawText(box, Qt::AlignTop | Qt::TextSingleLine | horizontal, elided);
        painter_.restore();
    }

    Size measure(const AttributedString& text) override {
        // Falls back on the same 11 point system font as drawText, so that the measured height
        // fits what is drawn. The width is that of the full text, before any shortening.
        QFontMetricsF metrics(toQFont(text.font.value_or(Font::systemFont(11))));
        return Size{metrics.horizontalAdvance(QString::fromStdString(text.string)), metrics.height()};
    }

private:
    QRectF flipped(const Rect& rect) const {
        // Turns the bottom edge of a rectangle measured upwards into a top edge measured
        // downwards. In a view 200 high, a box with y 10 and height 30 gets its top at 200 - 10 -
        // 30 = 160.
        return QRectF(rect.x, height_ - rect.y - rect.height, rect.width, rect.height);
    }

    // The outline is laid as a thin ring rather than stroked: the same pixels, without building a
    // stroke for every shape. The fill under it needs no antialiasing, since the outline covers
    // its edge; that keeps translucent fills off the raster engine's slow path.
    void fillAndOutline(const QPainterPath& shape, const QRectF& box, double radius, const Color& fill,
                        const Color& stroke) {
        painter_.setRenderHint(QPainter::Antialiasing, false);
        painter_.fillPath(shape, toQColor(fill));
        painter_.setRenderHint(QPainter::Antialiasing, true);
        // With no line width only the fill is drawn, and its edge stays without antialiasing.
        if (lineWidth_ <= 0) return;
        const double half = lineWidth_ / 2;
        QPainterPath ring;
        // With the odd-even rule the area inside both outlines counts as outside, which leaves
        // only the band between them.
        ring.setFillRule(Qt::OddEvenFill);
        // The band straddles the edge of the box. With a line width of 1 and a radius of 4, the
        // outer outline lies 0.5 outside with radius 4.5 and the inner one 0.5 inside with radius
        // 3.5.
        ring.addRoundedRect(box.adjusted(-half, -half, half, half), radius + half, radius + half);
        // A box no larger than the line has no room for a hole, so the ring stays solid and covers
        // it in the stroke colour.
        if (box.width() > lineWidth_ && box.height() > lineWidth_) {
            const double inner = std::max(0.0, radius - half);
            ring.addRoundedRect(box.adjusted(half, half, -half, -half), inner, inner);
        }
        painter_.fillPath(ring, toQColor(stroke));
    }

    // The bundle's pictures drawn once per size: they do not change while the program runs.
    static const QImage* iconPicture(const std::string& name, QSizeF size, double ratio) {
        static std::map<std::tuple<std::string, int, int>, std::optional<QImage>> pictures;
        // The key holds device pixels, at least one each way: 32 units at a ratio of 2 give 64.
        const int width = std::max(1, int(std::lround(size.width() * ratio)));
        const int height = std::max(1, int(std::lround(size.height() * ratio)));
        auto key = std::make_tuple(name, width, height);
        auto it = pictures.find(key);
        if (it == pictures.end()) {
            std::optional<QImage> picture;
            if (auto image = Image::named(name)) {
                picture = image->render(Size{double(width), double(height)});
                picture->setDevicePixelRatio(ratio);
            }
            // A name without a picture is stored as an empty entry, so the lookup is not repeated
            // on later draws. Map entries keep their address when others are added, so the
            // returned pointer stays valid.
            it = pictures.emplace(std::move(key), std::move(picture)).first;
        }
        return it->second ? &*it->second : nullptr;
    }

    QPainter& painter_;
    double height_;
    double lineWidth_ = 1;
    std::vector<double> lineWidths_;
};

Color textColorOfTheme() {
    MyUI style = UIInfo::nsMyUI("dashboard_graphic_font");
    // The colour channels come as 0 to 255 and are scaled to 0 to 1, while alpha is passed on as
    // it is.
    return Color::colorWithRed(style.red / 255.0, style.green / 255.0, style.blue / 255.0, style.alpha);
}

} // namespace

GraphView::GraphView(QWidget* parent) : View(parent) {}

Font GraphView::barChartLegendNameFont() {
    // The bold face is asked for by name: a family "Helvetica" gives "Helvetica-Bold".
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

// Only true schedules a repaint. False clears the flag but does not cancel an update that Qt has
// already queued.
void GraphView::setNeedsDisplay(bool needs) {
    needsDisplay_ = needs;
    if (needs) update();
}

void GraphView::draw(const Rect& dirtyRect) {
    View::draw(dirtyRect);
    // Cleared before drawing, so that a request made while the graph is drawn is not lost.
    needsDisplay_ = false;
    QPainter* painter = Drawing::current();
    if (!painter) {
        drawGraph(nullptr);
        return;
    }
    PainterGraphContext context(*painter, bounds().height);
    drawGraph(&context);
}

// The bar hangs from the top edge, so a larger offset moves it down: an offset of 40 lowers it by
// 40. Its left side leaves room for the category column.
Rect GraphView::barChartRectangle(double offset) const {
    const Rect b = bounds();
    return Rect{Constants::marginSize + Constants::barCategoryWidth,
                b.height - Constants::marginSize - Constants::barHeight - offset,
                b.width - 2 * Constants::marginSize - Constants::barCategoryWidth, Constants::barHeight};
}

void GraphView::drawRoundedRect(const Rect& rect, GraphContext* inContext, double radius,
                                const Color& borderColor, const Color& fillColor) {
    if (!inContext) return;
    // The line width stays set afterwards: the legend squares are stroked with it.
    inContext->setLineWidth(1);
    inContext->fillStrokeRoundedRect(rect, radius, fillColor, borderColor);
}

// Draws one segment and moves clipRect on to the start of the next, so segments must be drawn in
// order with the same clipRect. The caller sets its starting x, y and height. With a bar 300 wide,
// a share of 0.25 from x 10 covers 75 and leaves x at 85.
void GraphView::drawClipRect(GraphContext* context, const Rect& barChartRect, Rect& clipRect, double percent,
                             const SegmentColors& colors) {
    // A share that is no number (figures read as zeros) takes no room.
    if (!std::isfinite(percent)) percent = 0;
    clipRect.width = std::floor(barChartRect.width * percent);
    if (context) {
        context->saveGState();
        context->clip(clipRect);
        // The whole bar is drawn each time and the clip shows one slice of it, so the rounded
        // corners appear only at the ends of the bar.
        drawRoundedRect(barChartRect, context, Constants::barChartCornerRadius, colors.strokeColor,
                        colors.fillColor);
        context->restoreGState();
    }
    clipRect.x = clipRect.x + clipRect.width;
}

void GraphView::drawLegendInfo(GraphContext* context, const Rect& barChartRect, int index,
                               const std::string& name, const std::string& text, int legendCount,
                               const SegmentColors& colors) {
    if (!context) return;
    // Every legend entry gets an equal column: in a bar 300 wide with three entries, index 1
    // starts 100 from the left. legendCount must be above zero.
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
    // As y grows upwards, subtracting puts the value on the line below the name.
    valueRect.y -= valueSize.height;
    context->drawText(valueText, valueRect);
}

void GraphView::drawCategoryInfo(GraphContext* inContext, double offset, const std::string& image,
                                 const std::string& text) {
    if (!inContext) return;
    const Color color = textColorOfTheme();
    const Rect b = bounds();
    // The offset is measured down from the top edge, and the caption sits directly under the
    // picture with the same width.
    const Rect imageRect{Constants::marginSize, b.height - Constants::barCategoryImageHeight - offset,
                         Constants::barCategoryImageWidth, Constants::barCategoryImageHeight};
    inContext->drawImage(image, imageRect);
    const Rect textRect{Constants::marginSize, imageRect.y - Constants::barCategoryTextHeight,
                        Constants::barCategoryImageWidth, Constants::barCategoryTextHeight};
    inContext->drawText(
        AttributedString{text, color, barChartLegendSizeTextFont(), ParagraphStyle{TextAlignment::center, 0}},
        textRect);
}
