/*
 * Draws a push button or check box and turns mouse and space-bar input into clicks. A mouse
 * release and the space bar both end in performClick(), which steps a check box and then runs the
 * action. The setters here store a value and ask for a repaint, and draw() reads everything
 * afresh. The plain and attributed titles are kept in step, with the attributed one winning while
 * it is set.
 */
#include "platform/appkit/Button.hpp"

#include "platform/appkit/Drawing.hpp"
#include "platform/appkit/QtConversions.hpp"
#include "platform/appkit/TextFit.hpp"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>

Button::Button(QWidget* parent) : View(parent) {
    // Reached with the Tab key only; a click does not take the focus away from another view.
    setFocusPolicy(Qt::TabFocus);
}

Button::Button(const Rect& frame, QWidget* parent) : View(frame, parent) {
    setFocusPolicy(Qt::TabFocus);
}

Button* Button::checkbox(const std::string& title, QWidget* parent) {
    auto* b = new Button(parent);
    b->setButtonType(ButtonType::switchButton);
    b->setTitle(title);
    return b;
}

Button* Button::pushButton(const std::string& title, QWidget* parent) {
    auto* b = new Button(parent);
    b->setTitle(title);
    return b;
}

void Button::setButtonType(ButtonType type) {
    type_ = type;
    update();
}

void Button::setTitle(const std::string& title) {
    title_ = title;
    // title() prefers the attributed title, so a leftover one would hide the new text.
    attributedTitle_.reset();
    update();
}

void Button::setAttributedTitle(const AttributedString& title) {
    attributedTitle_ = title;
    title_ = title.string;
    update();
}

void Button::setBezelStyle(BezelStyle style) {
    bezelStyle_ = style;
    update();
}

void Button::setBordered(bool bordered) {
    bordered_ = bordered;
    update();
}

void Button::setImage(std::optional<Image> image) {
    image_ = std::move(image);
    update();
}

// Any value is accepted: 5 shows on, and -1 shows mixed only if mixed was allowed before this
// call.
void Button::setState(std::int64_t state) {
    // As on the Mac: a box that may not show mixed shows on instead.
    if (state == StateOff)
        state_ = StateOff;
    else if (state < 0 && allowsMixedState_)
        state_ = StateMixed;
    else
        state_ = StateOn;
    update();
}

void Button::performClick() {
    if (!QWidget::isEnabled()) return;
    if (type_ == ButtonType::switchButton) state_ = (state_ == StateOn) ? StateOff : StateOn;
    update();
    // The action may replace or destroy the button's row: keep nothing of it afterwards.
    if (action_) {
        // The copy keeps the running closure alive if the action destroys this button or replaces
        // its action.
        Action action = action_;
        action(*this);
    }
}

void Button::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return View::mousePressEvent(event);
    pressed_ = true;
    update();
    event->accept();
}

void Button::mouseReleaseEvent(QMouseEvent* event) {
    // A release counts only after a press that began here.
    if (event->button() != Qt::LeftButton || !pressed_) return View::mouseReleaseEvent(event);
    pressed_ = false;
    update();
    event->accept();
    // Comes last, since the action may destroy the button; a release outside the button drops the
    // click.
    if (rect().contains(event->position().toPoint())) performClick();
}

void Button::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        // Only the event is touched after the click, as the button may be gone.
        performClick();
        event->accept();
        return;
    }
    View::keyPressEvent(event);
}

void Button::draw(const Rect&) {
    QPainter* painter = Drawing::current();
    if (!painter) return;
    const QRectF all(0, 0, width(), height());
    const QFont font = attributedTitle_ && attributedTitle_->font ? toQFont(*attributedTitle_->font)
                                                                  : toQFont(Font::systemFont(13));
    const QColor color = attributedTitle_ && attributedTitle_->foregroundColor
                             ? toQColor(*attributedTitle_->foregroundColor)
                             : palette().color(QPalette::ButtonText);

    if (type_ == ButtonType::switchButton) {
        QStyleOptionButton option;
        // initFrom() overwrites the state and the rectangle, so both are adjusted after it.
        option.initFrom(this);
        option.state |= state_ == StateOn    ? QStyle::State_On
                        : state_ == StateOff ? QStyle::State_Off
                                             : QStyle::State_NoChange;
        if (pressed_) option.state |= QStyle::State_Sunken;
        const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
        const int indicatorHeight = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
        option.rect = QRect(0, (height() - indicatorHeight) / 2, indicator, indicatorHeight);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, painter, this);
        if (!title().empty()) {
            painter->setFont(font);
            painter->setPen(color);
            const QRectF room = all.adjusted(indicator + 4, 0, 0, 0);
            const QString whole = QString::fromStdString(title());
            // Measuring is done only when someone listens. The half point of slack keeps rounding
            // from being reported, and the title is handed over unshortened either way.
            if (TextFit::listening()) {
                const double needed = QFontMetricsF(font).horizontalAdvance(whole);
                if (needed > room.width() + 0.5)
                    TextFit::report({TextFitReport::Kind::cut, title(), needed, room.width(), this});
            }
            painter->drawText(room, Qt::AlignVCenter | Qt::AlignLeft, whole);
        }
        return;
    }

    // A button whose layer has a background that is not fully clear is drawn without the
    // platform's bevel.
    const bool hasBackground =
        layerIfAny() && layerIfAny()->backgroundColor && layerIfAny()->backgroundColor->alpha > 0;
    if (bordered_ && !hasBackground) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = rect();
        if (pressed_)
            option.state |= QStyle::State_Sunken;
        else
            option.state |= QStyle::State_Raised;
        style()->drawControl(QStyle::CE_PushButtonBevel, &option, painter, this);
    }
    // Darkens the whole button while held, with or without a bevel; the image and title are
    // painted on top, unshaded.
    if (pressed_) painter->fillRect(all, QColor(0, 0, 0, 40));

    // For a 100 by 24 button the content is 92 by 20 at (4, 2). An image beside a title takes a
    // 20-point square there, and the title starts at 28 with 68 left.
    QRectF content = all.adjusted(4, 2, -4, -2);
    if (image_ && !image_->isEmpty()) {
        // Without a title the image has the whole content area.
        if (title().empty()) {
            image_->draw(*painter, content);
            return;
        }
        const double side = content.height();
        image_->draw(*painter, QRectF(content.left(), content.top(), side, side));
        content.setLeft(content.left() + side + 4);
    }
    if (title().empty()) return;
    Qt::Alignment align = Qt::AlignVCenter | Qt::AlignHCenter;
    if (attributedTitle_ && attributedTitle_->paragraphStyle) {
        switch (attributedTitle_->paragraphStyle->alignment) {
        case TextAlignment::left:
            align = Qt::AlignVCenter | Qt::AlignLeft;
            break;
        case TextAlignment::right:
            align = Qt::AlignVCenter | Qt::AlignRight;
            break;
        // Centre, justified and natural all stay centred.
        default:
            break;
        }
    }
    painter->setFont(font);
    // An attributed title keeps its colour whatever the state, as on the Mac: the theme chose it
    // to stand out from the button's own background. A plain one greys as the platform greys it.
    const bool keepsColour = QWidget::isEnabled() || (attributedTitle_ && attributedTitle_->foregroundColor);
    painter->setPen(keepsColour ? color : palette().color(QPalette::Disabled, QPalette::ButtonText));
    const QString whole = QString::fromStdString(title());
    const QFontMetricsF metrics(font);
    // A title too wide is shortened with an ellipsis at its end; the report carries the full text
    // and its full width.
    const QString text = metrics.elidedText(whole, Qt::ElideRight, content.width());
    if (text != whole)
        TextFit::report(
            {TextFitReport::Kind::cut, title(), metrics.horizontalAdvance(whole), content.width(), this});
    painter->drawText(content, int(align) | Qt::TextSingleLine, text);
}
