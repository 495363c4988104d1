#pragma once
// The cell of one group of similar photos: the group's image, its title cut short, its size, the
// number of photos in it and a tri-state check box. It fills nothing itself; the group list's data
// source fills it, and the check box's action belongs to the screen that owns the list.

#include "app/Duplicate/View/DuplicateCellView.hpp"

#include <memory>
#include <string>

class SimilarCellView : public DuplicateCellView {
public:
    static inline const std::string cellViewName = "similarCell";

    // A cell with no subviews: every outlet empty.
    explicit SimilarCellView(const Rect& frame = {});
    // The cell as the group list's layout makes it, its five outlets connected and a check box
    // that can show mixed.
    // The duplicate group's cell, its badges a little taller.
    static std::unique_ptr<SimilarCellView> fromLayout();
};
