#include "platform/appkit/TextField.hpp"

#include "platform/appkit/Drawing.hpp"
#include "platform/appkit/QtConversions.hpp"

#include <QFontMetricsF>
#include <QPainter>

TextField::TextField(QWidget* parent) : View(parent) {}

TextField::TextField(const Rect& frame, QWidget* parent) : View(frame, parent) {}

TextField* TextField::labelWithString(const std::string& text, QWidget* parent) {
    auto* field = new TextField(parent);
    field->setStringValue(text);
    return field;
}

std::string TextField::stringValue() const {
    return attributed_ ? attributed_->string : text_;
}

void TextField::setStringValue(const std::string& text) {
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

Color TextField::effectiveTextColor() const {
    return attributed_ && attributed_->foregroundColor ? *attributed_->foregroundColor : textColor_;
}

Font TextField::effectiveFont() const {
    return attributed_ && attributed_->font ? *attributed_->font : font_;
}

ParagraphStyle TextField::effectiveParagraphStyle() const {
    if (attributed_ && attributed_->paragraphStyle) return *attributed_->paragraphStyle;
    return ParagraphStyle{alignment_, 0};
}

void TextField::draw(const Rect&) {
    QPainter* painter = Drawing::current();
    if (!painter) return;
    const QRectF all(0, 0, width(), height());
    if (drawsBackground_ && backgroundColor_) painter->fillRect(all, toQColor(*backgroundColor_));

    const std::string& shown = stringValue();
    if (shown.empty()) return;
    const ParagraphStyle style = effectiveParagraphStyle();
    // Labels keep two points of padding on each side, as the Mac's do.
    QRectF box = all.adjusted(2, 0, -2, 0);
    if (style.tailIndent > 0)
        box.setWidth(std::min(box.width(), style.tailIndent));
    else if (style.tailIndent < 0)
        box.setWidth(std::max(0.0, box.width() + style.tailIndent));

    const QFont font = toQFont(effectiveFont());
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
    const QString text =
        QFontMetricsF(font).elidedText(QString::fromStdString(shown), Qt::ElideRight, box.width());
    painter->drawText(box, int(align) | Qt::TextSingleLine, text);
}
