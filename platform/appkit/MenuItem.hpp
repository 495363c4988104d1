#pragma once
// One item of a menu: a title, plain or attributed, and the action it sends with itself as the
// sender.

#include "platform/appkit/AttributedString.hpp"

#include <QAction>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class Menu;

class MenuItem : public QAction {
public:
    using Action = std::function<void(MenuItem& sender)>;

    explicit MenuItem(const std::string& title = "", QObject* parent = nullptr);

    // Names the item for its owner's code (a key of its text, say); the menu never shows it.
    std::string identifier;

    std::string title() const { return text().toStdString(); }
    void setTitle(const std::string& title);
    const std::optional<AttributedString>& attributedTitle() const { return attributedTitle_; }
    // Shows the characters in the attributed font; the menu draws its own text colour.
    void setAttributedTitle(const AttributedString& title);

    // The check mark: 1 on, 0 off.
    std::int64_t state() const { return isChecked() ? 1 : 0; }
    void setState(std::int64_t state);
    bool isHidden() const { return !isVisible(); }
    void setHidden(bool hidden) { setVisible(!hidden); }
    // The menu this item opens; not owned.
    Menu* submenu() const { return submenu_; }
    void setSubmenu(Menu* submenu);

    void setAction(Action action) { action_ = std::move(action); }
    // What choosing the item does.
    void performAction();

private:
    std::optional<AttributedString> attributedTitle_;
    Action action_;
    Menu* submenu_ = nullptr;
};
