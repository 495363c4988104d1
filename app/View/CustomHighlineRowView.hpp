#pragma once
// The row view of every list: a selected row is filled with the list's own theme colour instead
// of the platform's highlight, an unselected one is left clear so the list's background shows.

#include "platform/appkit/Color.hpp"
#include "platform/appkit/TableRowView.hpp"

class CustomHighlineRowView : public TableRowView {
public:
    explicit CustomHighlineRowView(const Rect& frame = {});

    Color tableSelectColor = Color::white();
    // Takes effect at the next drawing; requests none.
    virtual void setTableSelectColor(const Color& tableSelectColor);

protected:
    void draw(const Rect& dirtyRect) override;
};
