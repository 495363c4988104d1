#pragma once
// The view behind one row of a table: it draws the row's background and selection, and the row's
// cells are its subviews, drawn after it. A row view paints into a layer of its own, so a fill it
// copies (with its alpha) replaces only its own drawing and the table still shows through.

#include "platform/appkit/View.hpp"

#include <optional>

class TableRowView : public View {
public:
    enum class SelectionHighlightStyle { regular, none };

    explicit TableRowView(QWidget* parent = nullptr);
    explicit TableRowView(const Rect& frame, QWidget* parent = nullptr);

    bool isSelected() const { return selected_; }
    // Kept up to date by the table; a change redraws the row.
    void setSelected(bool selected);

    std::optional<Color> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const Color& color);
    SelectionHighlightStyle selectionHighlightStyle() const { return highlightStyle_; }
    void setSelectionHighlightStyle(SelectionHighlightStyle style);
    bool isGroupRowStyle() const { return groupRowStyle_; }
    void setGroupRowStyle(bool group) { groupRowStyle_ = group; }

protected:
    // The base drawing: the background colour, then the platform's selection highlight.
    void draw(const Rect& dirtyRect) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected_ = false;
    std::optional<Color> backgroundColor_;
    SelectionHighlightStyle highlightStyle_ = SelectionHighlightStyle::regular;
    bool groupRowStyle_ = false;
};
