/*
 * Builds a Qt menu out of MenuItem actions, reading them back from the menu's own action list so
 * that no second list must be kept in step.
 */
#include "platform/appkit/Menu.hpp"

Menu::Menu(const std::string& title, QWidget* parent) : QMenu(QString::fromStdString(title), parent) {}

MenuItem* Menu::addItem(MenuItem* item) {
    item->setParent(this);
    addAction(item);
    return item;
}

MenuItem* Menu::addItem(const std::string& title, MenuItem::Action action) {
    auto* item = new MenuItem(title, this);
    item->setAction(std::move(action));
    addAction(item);
    return item;
}

std::vector<MenuItem*> Menu::itemArray() const {
    std::vector<MenuItem*> out;
    // Separators are plain actions, so the cast leaves them out.
    for (QAction* action : actions())
        if (auto* item = dynamic_cast<MenuItem*>(action)) out.push_back(item);
    return out;
}

MenuItem* Menu::item(const std::string& withTitle) const {
    for (MenuItem* item : itemArray())
        if (item->title() == withTitle) return item;
    return nullptr;
}

void Menu::setSubmenu(Menu* submenu, MenuItem* forItem) {
    // The flags are passed along because setParent without them clears the window flags that make
    // the submenu a popup.
    submenu->setParent(this, submenu->windowFlags());
    forItem->setSubmenu(submenu);
}

void Menu::setWillOpen(std::function<void(Menu&)> willOpen) {
    // Drops the earlier handler so that at most one runs; an empty function leaves none.
    disconnect(willOpen_);
    if (willOpen) willOpen_ = connect(this, &QMenu::aboutToShow, this, [this, willOpen] { willOpen(*this); });
}
