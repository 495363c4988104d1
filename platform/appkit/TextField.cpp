/*
 * Draws a text label and answers questions about how its text fits. Setters store a value and ask
 * for a repaint; fonts and line breaks are not cached but worked out anew for drawing, height,
 * truncation and shown text. The path is the same for these: textWidth() takes the padding off the
 * field's width, fittedFont() picks a size for that width, and lines() breaks or cuts the text
 * with that font. An attributed text takes precedence over the plain one, and the effective
 * getters settle which attributes apply. Keep drawing and measuring on this shared path, or a
 * field's reported height will not match what it draws.
 */
#include "platform/appkit/TextField.hpp"

#include "platform/appkit/Drawing.hpp"
#include "platform/appkit/QtConversions.hpp"
#include "platform/appkit/TextFit.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cmath>

TextField::TextField(QWidget* parent) : View(parent) {}

TextField::TextField(const Rect& frame, QWidget* parent) : View(frame, parent) {}

// With a null parent the caller owns the returned field; otherwise the parent deletes it.
TextField* TextField::labelWithString(const std::string& text, QWidget* parent) {
    auto* field = new TextField(parent);
    field->setStringValue(text);
    return field;
}

std::string TextField::stringValue() const {
    return attributed_ ? attributed_->string : text_;
}

void TextField::setStringValue(const std::string& text) {
    // The same characters are skipped only when no attributed text is set; otherwise the call must
    // go on to drop the attributes and repaint.
    if (!attributed_ && text_ == text) return;
    text_ = text;
    attributed_.reset();
    update();
}

AttributedString TextField::attributedStringValue() const {
    if (attributed_) return *attributed_;
    return AttributedString{text_, std::nullopt, std::nullopt, std::nullopt};
}

void TextField::setAttributedStringValue(const AttributedString& text) {
    attributed_ = text;
    text_ = text.string;
    update();
}

void TextField::setTextColor(const Color& color) {
    textColor_ = color;
    update();
}

void TextField::setFont(const Font& font) {
    font_ = font;
    update();
}

void TextField::setAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    update();
}

// The colour alone paints nothing: draw() also needs drawsBackground_, which starts out false.
void TextField::setBackgroundColor(const Color& color) {
    backgroundColor_ = color;
    update();
}

void TextField::setDrawsBackground(bool draws) {
    drawsBackground_ = draws;
    update();
}

std::string TextField::toolTipText() const {
    return toolTip().toStdString();
}

void TextField::setToolTipText(const std::string& tip) {
    setToolTip(QString::fromStdString(tip));
}

// Each attribute falls back separately, so an attributed text with a font but no colour is drawn
// in its own font and the field's colour.
Color TextField::effectiveTextColor() const {
    return attributed_ && attributed_->foregroundColor ? *attributed_->foregroundColor : textColor_;
}

Font TextField::effectiveFont() const {
    return attributed_ && attributed_->font ? *attributed_->font : font_;
}

// A paragraph style is taken whole, so its alignment replaces alignment_. The 0 in the fallback is
// a tail indent that leaves the width alone.
ParagraphStyle TextField::effectiveParagraphStyle() const {
    if (attributed_ && attributed_->paragraphStyle) return *attributed_->paragraphStyle;
    return ParagraphStyle{alignment_, 0};
}

void TextField::setMaximumNumberOfLines(int lines) {
    // Zero and negative counts become 1. The layout has to be told as well, since
    // hasHeightForWidth() changes its answer when the count passes 1.
    maximumNumberOfLines_ = std::max(1, lines);
    updateGeometry();
    update();
}

// Labels keep two points of padding on each side, as the Mac's do; a tail indent narrows them.
double TextField::textWidth(double fieldWidth) const {
    const ParagraphStyle style = effectiveParagraphStyle();
    double width = std::max(0.0, fieldWidth - 4);
    // A positive indent is a width limit, a negative one is taken off the right. In a field 100
    // wide, 96 remain after padding: an indent of 60 gives 60, and -10 gives 86.
    if (style.tailIndent > 0)
        width = std::min(width, style.tailIndent);
    else if (style.tailIndent < 0)
        width = std::max(0.0, width + style.tailIndent);
    return width;
}

// A field of several lines keeps its words whole: a word wider than a line makes the font smaller,
// down to two thirds of its size, rather than being broken. Japanese and Chinese break between
// characters, so a run of them counts as no word.
QFont TextField::fittedFont(double width) const {
    QFont font = toQFont(effectiveFont());
    if (maximumNumberOfLines_ <= 1 || width <= 0) return font;
    // The pieces no line may break: words, and in Japanese or Chinese single characters.
    const QString text = QString::fromStdString(stringValue());
    QStringList words;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    // A boundary falls after the space that follows a word, so "one two" gives "one " and "two";
    // trimming keeps that space out of the measured width. toNextBoundary() returns -1 once the
    // text is used up.
    for (qsizetype from = 0, to = breaks.toNextBoundary(); to != -1; from = to, to = breaks.toNextBoundary())
        if (const QString word = text.mid(from, to - from).trimmed(); !word.isEmpty()) words << word;
    auto widest = [&words](const QFont& f) {
        const QFontMetricsF metrics(f);
        double most = 0;
        for (const QString& word : words)
            most = std::max(most, metrics.horizontalAdvance(word));
        return most;
    };
    if (widest(font) <= width) return font;
    // A QFont sized in pixels reports a point size of -1, so the unit in use must be found before
    // the size is changed.
    const bool inPixels = font.pointSizeF() <= 0;
    const double full = inPixels ? font.pixelSize() : font.pointSizeF();
    // From a size of 13 this tries 12.5, 12 and so on down to 9, as 8.5 lies below two thirds.
    // Pixel sizes are cut to whole numbers, so 12.5 and 12 both try 12.
    for (double size = full - 0.5; size >= full * 2 / 3; size -= 0.5) {
        if (inPixels)
            font.setPixelSize(static_cast<int>(size));
        else
            font.setPointSizeF(size);
        if (widest(font) <= width) return font;
    }
    // No size was small enough: the last one tried is returned, and lines() cuts the words that
    // are still too wide.
    return font;
}

// Fits the font itself from the width, so callers that measure or draw the result must call
// fittedFont() with the same width.
std::vector<QString> TextField::lines(double width, bool* truncated) const {
    const QString text = QString::fromStdString(stringValue());
    const QFont font = fittedFont(width);
    const QFontMetricsF metrics(font);
    if (truncated) *truncated = false;
    if (text.isEmpty()) return {};
    if (maximumNumberOfLines_ <= 1) {
        const Qt::TextElideMode mode =
            lineBreakMode_ == LineBreakMode::byTruncatingMiddle ? Qt::ElideMiddle : Qt::ElideRight;
        const QString cut = metrics.elidedText(text, mode, width);
        // elidedText() returns a text that fits unchanged, so any difference means it was cut.
        if (truncated) *truncated = cut != text;
        return {cut};
    }
    std::vector<QString> out;
    QTextLayout layout(text, font);
    QTextOption option;
    // Lines break between words only; a word wider than the field is cut at its end, never
    // carried on into the next line.
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the line's start and length are read, because it decides
        // where the line ends.
        line.setLineWidth(width);
        if (static_cast<int>(out.size()) == maximumNumberOfLines_ - 1) {
            // The last line allowed takes the rest of the text, cut at its end.
            const QString rest = text.mid(line.textStart());
            const QString cut = metrics.elidedText(rest, Qt::ElideRight, width);
            if (truncated) *truncated = cut != rest;
            out.push_back(cut);
            break;
        }
        // A wrapped line can keep the space it broke at, which would otherwise count towards its
        // width.
        const QString shown = text.mid(line.textStart(), line.textLength()).trimmed();
        if (metrics.horizontalAdvance(shown) > width) {
            if (truncated) *truncated = true;
            out.push_back(metrics.elidedText(shown, Qt::ElideRight, width));
        } else {
            out.push_back(shown);
        }
    }
    layout.endLayout();
    return out;
}

void TextField::setLineBreakMode(LineBreakMode mode) {
    lineBreakMode_ = mode;
    update();
}

std::string TextField::shownText() const {
    QStringList shown;
    for (const QString& line : lines(textWidth(width())))
        shown << line;
    return shown.join('\n').toStdString();
}

bool TextField::isTruncated() const {
    bool truncated = false;
    lines(textWidth(width()), &truncated);
    return truncated;
}

int TextField::heightForWidth(int width) const {
    const QFontMetricsF metrics(fittedFont(textWidth(width)));
    // An empty text has no lines but still gets the height of one. Two lines with a spacing of
    // 15.2 need 30.4, rounded up to 31, plus 2 makes 33.
    const std::size_t count = std::max<std::size_t>(1, lines(textWidth(width)).size());
    return static_cast<int>(std::ceil(metrics.lineSpacing() * static_cast<double>(count))) + 2;
}

void TextField::tellFit(const QFont& drawn, const QRectF& box, double linesHeight, bool truncated) const {
    const QString text = QString::fromStdString(stringValue());
    const QFont set = toQFont(effectiveFont());
    // Starts as a cut, with the width the text would need on one line at its unshrunk size; the
    // branches below change what differs. At most one report is sent, with overflow ahead of
    // cutting and cutting ahead of shrinking.
    TextFitReport report{TextFitReport::Kind::cut, stringValue(), QFontMetricsF(set).horizontalAdvance(text),
                         box.width(), this};
    // Lines past the field's height are lost above and below it.
    if (maximumNumberOfLines_ > 1 && linesHeight > height() + 1) {
        report.kind = TextFitReport::Kind::overflow;
        report.needed = linesHeight;
        report.room = height();
        TextFit::report(report);
    } else if (truncated) {
        // The break mode counts only for a single line, since lines() cuts wrapped text at the end
        // whatever the mode.
        if (maximumNumberOfLines_ <= 1 && lineBreakMode_ == LineBreakMode::byTruncatingMiddle)
            report.kind = TextFitReport::Kind::cutInMiddle;
        TextFit::report(report);
    } else if (drawn.pixelSize() != set.pixelSize() || drawn.pointSizeF() != set.pointSizeF()) {
        report.kind = TextFitReport::Kind::shrunk;
        TextFit::report(report);
    }
}

void TextField::draw(const Rect&) {
    QPainter* painter = Drawing::current();
    if (!painter) return;
    const QRectF all(0, 0, width(), height());
    // Painted before the check for empty text, so a label without text still shows its background.
    if (drawsBackground_ && backgroundColor_) painter->fillRect(all, toQColor(*backgroundColor_));

    if (stringValue().empty()) return;
    const ParagraphStyle style = effectiveParagraphStyle();
    // Starts at 2, half of the 4 that textWidth() takes off. A tail indent narrows the box from
    // the right, so right-aligned text moves inwards with it.
    const QRectF box(2, 0, textWidth(width()), height());

    const QFont font = fittedFont(box.width());
    painter->setFont(font);
    painter->setPen(toQColor(effectiveTextColor()));
    Qt::Alignment align = Qt::AlignVCenter;
    switch (style.alignment) {
    case TextAlignment::right:
        align |= Qt::AlignRight;
        break;
    case TextAlignment::center:
        align |= Qt::AlignHCenter;
        break;
    default:
        align |= Qt::AlignLeft;
        break;
    }
    bool truncated = false;
    const std::vector<QString> shown = lines(box.width(), &truncated);
    const double lineHeight = QFontMetricsF(font).lineSpacing();
    // The extra measuring is done only while something listens for fit reports.
    if (TextFit::listening()) tellFit(font, box, static_cast<double>(shown.size()) * lineHeight, truncated);
    if (shown.size() == 1) {
        painter->drawText(box, int(align) | Qt::TextSingleLine, shown.front());
        return;
    }
    // Several lines, the block centred in the field's height.
    double y = box.top() + (box.height() - lineHeight * static_cast<double>(shown.size())) / 2;
    // In a height of 40, three lines of 10 start at 5, 15 and 25. In a height of 20 the first
    // starts at -5, so the block sticks out equally above and below.
    for (const QString& line : shown) {
        painter->drawText(QRectF(box.left(), y, box.width(), lineHeight),
                          int((align & ~Qt::AlignVertical_Mask) | Qt::AlignVCenter) | Qt::TextSingleLine,
                          line);
        y += lineHeight;
    }
}
