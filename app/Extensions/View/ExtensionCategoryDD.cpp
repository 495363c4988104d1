/*
 * Sets the shared category table's cell identifier to that of the Extensions cell, once the base
 * is constructed.
 */
#include "app/Extensions/View/ExtensionCategoryDD.hpp"

#include "app/Extensions/View/ExtensionCategoryCellView.hpp"

ExtensionCategoryDD::ExtensionCategoryDD(std::vector<Category> cates, SelectCategoryRow onSelectRow)
    : CategoryDD(std::move(cates), std::move(onSelectRow)) {
    cellIdentifier = ExtensionCategoryCellView::cellViewName;
}
