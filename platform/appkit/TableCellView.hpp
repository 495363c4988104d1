#pragma once
// The base of the cells of view-based tables and outlines. A cell is made once from its layout by
// the table that shows it, under an identifier, and reused for other rows when its row scrolls
// out of sight; whoever fills it overwrites every shown value for each row.

#include "platform/appkit/View.hpp"

class TableCellView : public View {
public:
    explicit TableCellView(QWidget* parent = nullptr);
    explicit TableCellView(const Rect& frame, QWidget* parent = nullptr);
};
