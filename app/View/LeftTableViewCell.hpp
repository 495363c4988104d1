#pragma once
// The cell of one row of the left module list: the row's title and a separator line under it.
// The list fills and styles it.

#include "platform/appkit/TableCellView.hpp"

#include <QPointer>

#include <memory>

class Box;
class TextField;

class LeftTableViewCell : public TableCellView {
public:
    // A cell with no subviews: both outlets empty.
    explicit LeftTableViewCell(const Rect& frame = {});
    // The cell as the list's layout makes it, both outlets connected.
    static std::unique_ptr<LeftTableViewCell> fromLayout();

    QPointer<TextField> textLabel;
    QPointer<Box> HorizontalLine;
};
