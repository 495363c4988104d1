#include "app/Extensions/View/ExtensionCategoryCellView.hpp"

ExtensionCategoryCellView::ExtensionCategoryCellView(const Rect& frame) : CategoryCellView(frame) {}

std::unique_ptr<ExtensionCategoryCellView> ExtensionCategoryCellView::fromLayout() {
    auto cell = std::make_unique<ExtensionCategoryCellView>();
    buildLayout(*cell);
    // Gone from the layout with it; the outlet reads empty.
    delete cell->categoryCheck.data();
    return cell;
}
