/*
 * Keeps a list of titled items with one selected index, paints the closed control and opens the
 * list as a menu on a left press. The row picked in the menu goes through the same select-then-act
 * path that code can call directly, while selecting alone only moves the index and repaints. The
 * item list is also handed out for editing, so the index is checked against its size again
 * wherever an item is read through it.
 */
#include "platform/appkit/PopUpButton.hpp"

#include "platform/appkit/Drawing.hpp"
#include "platform/appkit/TextFit.hpp"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

PopUpButton::PopUpButton(QWidget* parent) : View(parent) {
    setMinimumSize(90, 22);
}

void PopUpButton::addItem(const std::string& title, std::int64_t tag) {
    items_.push_back(Item{title, tag, 0});
    // The first item added becomes the selection. After the selection has been cleared, the next
    // addItem selects index 0, not the item just added.
    if (selected_ < 0) selected_ = 0;
    update();
}

PopUpButton::Item* PopUpButton::selectedItem() {
    if (selected_ < 0 || selected_ >= std::int64_t(items_.size())) return nullptr;
    // Points into the vector's storage, so adding an item can leave the pointer dangling.
    return &items_[std::size_t(selected_)];
}

void PopUpButton::selectItem(std::int64_t at) {
    // -1 is let through because it clears the selection; other indexes outside the list leave the
    // selection as it was.
    if (at < -1 || at >= std::int64_t(items_.size())) return;
    selected_ = at;
    update();
}

void PopUpButton::chooseItem(std::int64_t at) {
    if (at < 0 || at >= std::int64_t(items_.size())) return;
    selectItem(at);
    if (action_) {
        // Runs a copy, so an action that sets a new action on this button does not destroy the
        // function while it is running.
        Action action = action_;
        action(*this);
    }
}

std::string PopUpButton::title() const {
    if (!title_.empty()) return title_;
    if (selected_ >= 0 && static_cast<std::size_t>(selected_) < items_.size())
        return items_[static_cast<std::size_t>(selected_)].title;
    return "";
}

void PopUpButton::setTitle(const std::string& title) {
    title_ = title;
    update();
}

void PopUpButton::draw(const Rect&) {
    QPainter* painter = Drawing::current();
    if (!painter) return;
    painter->setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it sharp: a
    // width of 90 gives a box from 0.5 to 89.5.
    const QRectF box(0.5, 0.5, width() - 1.0, height() - 1.0);
    painter->setPen(QPen(QColor(190, 190, 190), 1));
    painter->setBrush(QColor(250, 250, 250));
    painter->drawRoundedRect(box, 4, 4);
    if (const std::string shown = title(); !shown.empty()) {
        painter->setPen(QColor(40, 40, 40));
        // The 18 pixels taken off the right keep the title clear of the arrows, which reach from
        // width - 15 to width - 9.
        const QRectF text = box.adjusted(8, 0, -18, 0);
        const QString whole = QString::fromStdString(shown);
        const QString cut =
            painter->fontMetrics().elidedText(whole, Qt::ElideRight, static_cast<int>(text.width()));
        if (cut != whole)
            TextFit::report({TextFitReport::Kind::cut, shown,
                             static_cast<double>(painter->fontMetrics().horizontalAdvance(whole)),
                             text.width(), this});
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, cut);
    }
    // The arrows that say a list opens here.
    const double x = width() - 12.0, y = height() / 2.0;
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(90, 90, 90));
    painter->drawPolygon(QPolygonF({QPointF(x - 3, y - 1.5), QPointF(x + 3, y - 1.5), QPointF(x, y - 5)}));
    painter->drawPolygon(QPolygonF({QPointF(x - 3, y + 1.5), QPointF(x + 3, y + 1.5), QPointF(x, y + 5)}));
}

void PopUpButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || items_.empty()) return View::mousePressEvent(event);
    QMenu menu(this);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        QAction* action = menu.addAction(QString::fromStdString(items_[i].title));
        action->setCheckable(true);
        action->setChecked(items_[i].state == 1);
        action->setData(qlonglong(i));
    }
    // exec() blocks until the menu closes and returns null when it is dismissed, in which case
    // neither the selection changes nor the action runs.
    if (QAction* chosen = menu.exec(mapToGlobal(QPoint(0, height()))))
        chooseItem(chosen->data().toLongLong());
    event->accept();
}
