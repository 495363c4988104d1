#pragma once
// A pop-up button: a list of items, each with a title, a tag and a check state, of which one is
// selected. Choosing an item selects it and sends the action; the check marks are the owner's to
// set, as on the Mac's pull-down menus.

#include "platform/appkit/View.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class PopUpButton : public View {
public:
    struct Item {
        std::string title;
        std::int64_t tag = 0;
        // 0 off, 1 on.
        std::int64_t state = 0;
    };
    using Action = std::function<void(PopUpButton& sender)>;

    explicit PopUpButton(QWidget* parent = nullptr);

    void addItem(const std::string& title, std::int64_t tag);
    std::vector<Item>& itemArray() { return items_; }
    const std::vector<Item>& itemArray() const { return items_; }

    // -1 when nothing is selected.
    std::int64_t indexOfSelectedItem() const { return selected_; }
    Item* selectedItem();
    void selectItem(std::int64_t at);

    // What the closed button reads: its own title where one is set (a pull-down's), otherwise the
    // selected item's.
    std::string title() const;
    void setTitle(const std::string& title);

    void setAction(Action action) { action_ = std::move(action); }
    // What a user's choice of an item does: selects it, then runs the action.
    void chooseItem(std::int64_t at);

protected:
    void draw(const Rect& dirtyRect) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::vector<Item> items_;
    std::int64_t selected_ = -1;
    std::string title_;
    Action action_;
};
