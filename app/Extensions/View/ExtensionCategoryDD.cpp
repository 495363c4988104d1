#include "app/ExtensionCategoryDD.hpp"

#include "app/ExtensionCategoryCellView.hpp"

ExtensionCategoryDD::ExtensionCategoryDD(std::vector<Category> cates, SelectCategoryRow onSelectRow)
    : CategoryDD(std::move(cates), std::move(onSelectRow)) {
    cellIdentifier = ExtensionCategoryCellView::cellViewName;
}
