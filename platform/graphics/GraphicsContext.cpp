/*
 * Carries out the drawing calls of a view on the QPainter now in use. Each rectangle passes
 * through flipped() first, which turns lower-left coordinates into the painter's top-left ones.
 * The line width is kept here instead of in the painter's pen, so it is saved and restored beside
 * the painter's own state. Shapes are filled as paths, text is fitted to its box before it is
 * drawn, and pictures come from a cache shared by all contexts.
 */
#include "platform/graphics/GraphicsContext.hpp"

#include "platform/appkit/Drawing.hpp"
#include "platform/appkit/Image.hpp"
#include "platform/appkit/QtConversions.hpp"
#include "platform/appkit/TextFit.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace {

// A view's flipped coordinates on a painter whose origin is the view's top-left corner.
class PainterGraphicsContext final : public GraphicsContext {
public:
    PainterGraphicsContext(QPainter& painter, double height) : painter_(painter), height_(height) {
        painter_.setRenderHint(QPainter::Antialiasing);
    }

    void saveGState() override {
        painter_.save();
        // The painter's save() knows nothing of this width, so it gets a stack of its own, pushed
        // and popped in step.
        lineWidths_.push_back(lineWidth_);
    }
    void restoreGState() override {
        painter_.restore();
        // With nothing saved, the current width stays as it is.
        if (!lineWidths_.empty()) {
            lineWidth_ = lineWidths_.back();
            lineWidths_.pop_back();
        }
    }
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
        // Pictures are rendered in device pixels, so they stay sharp on a dense screen; without a
        // device one point is one pixel.
        const double ratio = painter_.device() ? painter_.device()->devicePixelRatioF() : 1.0;
        // A name without a picture draws nothing.
        if (const QImage* picture = iconPicture(name, box.size(), ratio)) painter_.drawImage(box, *picture);
    }

    void drawText(const AttributedString& text, const Rect& rect) override {
        const QRectF box = flipped(rect);
        // Keeps the font and pen set below from leaking into later drawing.
        painter_.save();
        const QString whole = QString::fromStdString(text.string);
        // Too long for its room, a text is drawn smaller, down to two thirds of its size, as a
        // field's word is; only then is it cut.
        QFont font = toQFont(text.font.value_or(Font::systemFont(11)));
        // Qt gives -1 for a font sized in points; the loop below then leaves it at its size.
        const int full = font.pixelSize();
        // The floor is a fraction, not a whole number: from 11 pixels it is 7.33, so the text
        // shrinks to 8 at the least; from 12 it is exactly 8.
        while (full > 0 && QFontMetricsF(font).horizontalAdvance(whole) > box.width() &&
               font.pixelSize() - 1 >= full * 2 / 3.0)
            font.setPixelSize(font.pixelSize() - 1);
        painter_.setFont(font);
        painter_.setPen(toQColor(text.foregroundColor.value_or(Color::black())));
        QFontMetricsF metrics(painter_.font());
        const QString elided = metrics.elidedText(whole, Qt::ElideRight, std::max(0.0, box.width()));
        // Only a text that was really cut is reported, with the width it needed at the reduced
        // size. The widget is null when the painter draws on something else, such as an image.
        if (elided != whole)
            TextFit::report({TextFitReport::Kind::cut, text.string, metrics.horizontalAdvance(whole),
                             box.width(), dynamic_cast<const QWidget*>(painter_.device())});
        const TextAlignment paragraph =
            text.paragraphStyle ? text.paragraphStyle->alignment : TextAlignment::natural;
        // Natural, like whatever is neither centred nor right, goes to the left.
        const int horizontal = paragraph == TextAlignment::center  ? Qt::AlignHCenter
                               : paragraph == TextAlignment::right ? Qt::AlignRight
                                                                   : Qt::AlignLeft;
        painter_.drawText(box, Qt::AlignTop | Qt::TextSingleLine | horizontal, elided);
        painter_.restore();
    }

    Size measure(const AttributedString& text) override {
        // Measured at the asked size with the same default font as drawText(), but without its
        // shrinking, so a long text may be drawn narrower than this.
        QFontMetricsF metrics(toQFont(text.font.value_or(Font::systemFont(11))));
        return Size{metrics.horizontalAdvance(QString::fromStdString(text.string)), metrics.height()};
    }

private:
    QRectF flipped(const Rect& rect) const {
        // The top edge is what remains above the rectangle: in a view 100 high, y 10 and height 20
        // give a top of 70.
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
        // Antialiasing is already back on here, so leaving early keeps the state the other calls
        // expect.
        if (lineWidth_ <= 0) return;
        const double half = lineWidth_ / 2;
        QPainterPath ring;
        // Odd-even filling leaves out what lies inside both outlines, so the inner one becomes a
        // hole.
        ring.setFillRule(Qt::OddEvenFill);
        // The ring straddles the edge by half a line each way: a 10 by 10 box with line width 1
        // gets an 11 by 11 outside and a 9 by 9 hole, and a radius of 4 becomes 4.5 and 3.5.
        ring.addRoundedRect(box.adjusted(-half, -half, half, half), radius + half, radius + half);
        // A box no thicker than the line has no room for a hole, so the outline covers it whole.
        if (box.width() > lineWidth_ && box.height() > lineWidth_) {
            // For a radius smaller than half the line, as with plain rectangles, the hole gets
            // square corners instead of a negative radius.
            const double inner = std::max(0.0, radius - half);
            ring.addRoundedRect(box.adjusted(half, half, -half, -half), inner, inner);
        }
        painter_.fillPath(ring, toQColor(stroke));
    }

    // The bundle's pictures drawn once per size: they do not change while the program runs.
    static const QImage* iconPicture(const std::string& name, QSizeF size, double ratio) {
        // A name that is not found is stored too, as an empty entry, so it is looked up just once
        // per size. Map entries do not move, so the pointers returned stay good as more are added.
        static std::map<std::tuple<std::string, int, int>, std::optional<QImage>> pictures;
        // At least one pixel, however small the box. The key holds pixels only: 16 points at ratio
        // 2 and 32 points at ratio 1 share one picture, which drawImage() fits to its box.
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
            it = pictures.emplace(std::move(key), std::move(picture)).first;
        }
        return it->second ? &*it->second : nullptr;
    }

    QPainter& painter_;
    double height_;
    double lineWidth_ = 1;
    std::vector<double> lineWidths_;
};

} // namespace

std::unique_ptr<GraphicsContext> GraphicsContext::current(double height) {
    QPainter* painter = Drawing::current();
    if (!painter) return nullptr;
    // The context only borrows the painter, so it must not be kept beyond the drawing it was asked
    // for.
    return std::make_unique<PainterGraphicsContext>(*painter, height);
}
