/*
 * Turns a Qt action into a menu item: triggering it calls performAction, which hands the stored
 * function the item itself.
 */
#include "platform/appkit/MenuItem.hpp"

#include "platform/appkit/Menu.hpp"
#include "platform/appkit/QtConversions.hpp"

MenuItem::MenuItem(const std::string& title, QObject* parent)
    : QAction(QString::fromStdString(title), parent) {
    QObject::connect(this, &QAction::triggered, this, [this] { performAction(); });
}

void MenuItem::setTitle(const std::string& title) {
    // A plain title replaces the attributed one, so attributedTitle answers nothing afterwards.
    attributedTitle_.reset();
    setText(QString::fromStdString(title));
}

void MenuItem::setAttributedTitle(const AttributedString& title) {
    attributedTitle_ = title;
    setText(QString::fromStdString(title.string));
    if (title.font) setFont(toQFont(*title.font));
}

void MenuItem::performAction() {
    if (action_) {
        // The copy keeps the function alive if it replaces the item's action while running.
        Action action = action_;
        action(*this);
    }
}

void MenuItem::setState(std::int64_t state) {
    setCheckable(true);
    setChecked(state == 1);
}

void MenuItem::setSubmenu(Menu* submenu) {
    submenu_ = submenu;
    setMenu(submenu);
}
