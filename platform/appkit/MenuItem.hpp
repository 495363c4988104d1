#pragma once
// One item of a menu: a title, plain or attributed, and the action it sends with itself as the
// sender.

#include "platform/appkit/AttributedString.hpp"

#include <QAction>

#include <functional>
#include <optional>
#include <string>

class MenuItem : public QAction {
public:
    using Action = std::function<void(MenuItem& sender)>;

    explicit MenuItem(const std::string& title = "", QObject* parent = nullptr);

    std::string title() const { return text().toStdString(); }
    void setTitle(const std::string& title);
    const std::optional<AttributedString>& attributedTitle() const { return attributedTitle_; }
    // Shows the characters in the attributed font; the menu draws its own text colour.
    void setAttributedTitle(const AttributedString& title);

    void setAction(Action action) { action_ = std::move(action); }
    // What choosing the item does.
    void performAction();

private:
    std::optional<AttributedString> attributedTitle_;
    Action action_;
};
