#pragma once
// A menu: a title and items in order, any of which may carry a submenu. The menu owns its items
// and their submenus. Opened from a button or from the status item.

#include "platform/appkit/MenuItem.hpp"

#include <QMenu>

#include <functional>
#include <string>
#include <vector>

class Menu : public QMenu {
public:
    explicit Menu(const std::string& title = "", QWidget* parent = nullptr);

    std::string title() const { return QMenu::title().toStdString(); }

    // Takes the item; returns it.
    MenuItem* addItem(MenuItem* item);
    MenuItem* addItem(const std::string& title, MenuItem::Action action = {});
    void addSeparator() { QMenu::addSeparator(); }
    std::vector<MenuItem*> itemArray() const;
    MenuItem* item(const std::string& withTitle) const;
    // Gives the item a submenu, which the menu then owns.
    void setSubmenu(Menu* submenu, MenuItem* forItem);
    // Runs each time the menu is about to open, before it draws its items.
    void setWillOpen(std::function<void(Menu&)> willOpen);

private:
    QMetaObject::Connection willOpen_;
};
