#pragma once
// The cell of one Extensions category: the category cell without its check box. Extension
// categories carry no tick; each item is switched off or on by itself.

#include "app/View/CategoryCellView.hpp"

#include <memory>
#include <string>

class ExtensionCategoryCellView : public CategoryCellView {
public:
    static inline const std::string cellViewName = "extensionCategoryCell";

    explicit ExtensionCategoryCellView(const Rect& frame = {});
    static std::unique_ptr<ExtensionCategoryCellView> fromLayout();
};
