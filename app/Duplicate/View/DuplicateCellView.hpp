#pragma once
// The cell of one duplicate group: check box, icon, title, total size and number of copies. It
// styles nothing itself; the per-kind pane fills and styles it for each row it shows.

#include "platform/appkit/Button.hpp"
#include "platform/appkit/ImageView.hpp"
#include "platform/appkit/TableCellView.hpp"
#include "platform/appkit/TextField.hpp"

#include <QPointer>

#include <memory>

class DuplicateCellView : public TableCellView {
public:
    explicit DuplicateCellView(const Rect& frame = {});
    // The cell as the group table's layout makes it, its five outlets connected.
    static std::unique_ptr<DuplicateCellView> fromLayout();

    QPointer<ImageView> categoryImage;
    QPointer<TextField> categoryTitle;
    QPointer<TextField> categorySize;
    QPointer<TextField> childNumber;
    QPointer<Button> categoryCheck;

protected:
    // Builds the layout's subviews into a group cell of any kind (the similar photos' too), the
    // size and count badges `badgeHeight` high and round at their ends.
    static void buildLayout(DuplicateCellView& cell, int badgeHeight);
};
