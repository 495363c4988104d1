#pragma once
// The cell of one group of similar photos: the group's image, its title cut short, its size, the
// number of photos in it and a tri-state check box. It fills nothing itself; the group list's data
// source fills it, and the check box's action belongs to the screen that owns the list.

#include "platform/appkit/Button.hpp"
#include "platform/appkit/ImageView.hpp"
#include "platform/appkit/TableCellView.hpp"
#include "platform/appkit/TextField.hpp"

#include <QPointer>

#include <memory>
#include <string>

class SimilarCellView : public TableCellView {
public:
    static inline const std::string cellViewName = "similarCell";

    // A cell with no subviews: every outlet empty.
    explicit SimilarCellView(const Rect& frame = {});
    // The cell as the group list's layout makes it, its five outlets connected and a check box
    // that can show mixed.
    static std::unique_ptr<SimilarCellView> fromLayout();

    // Outlets: views owned by the cell's hierarchy, empty when not connected or gone.
    QPointer<ImageView> categoryImage;
    QPointer<TextField> categoryTitle;
    QPointer<TextField> categorySize;
    QPointer<TextField> childNumber;
    QPointer<Button> categoryCheck;
};
