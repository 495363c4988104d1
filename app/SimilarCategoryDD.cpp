/*
 * Fills one table row per group from filterFiles, the list inherited from the shared category
 * table, and supplies the row view that shows the selection. The constructor sets the identifier
 * that makeView is given; the cell it returns must be the SimilarCellView of
 * app/SimilarCellView.hpp, or the cast fails and the row gets no cell.
 */
#include "app/SimilarCategoryDD.hpp"

#include "app/CustomHighlineRowView.hpp"
#include "app/DetailDD.hpp"
#include "app/SimilarCellView.hpp"
#include "app/UIInfo.hpp"
#include "app/UIUtil.hpp"
#include "platform/appkit/Image.hpp"

SimilarCategoryDD::SimilarCategoryDD(std::vector<Category> cates, SelectCategoryRow onSelectRow)
    : CategoryDD(std::move(cates), std::move(onSelectRow)) {
    cellIdentifier = SimilarCellView::cellViewName;
}

TableCellView* SimilarCategoryDD::tableView(TableView& tableView, TableColumn*, std::int64_t row) {
    // The sign is tested before the cast, since a negative row would turn into a huge index. A row
    // at or past the end gets no cell.
    if (row < 0 || std::size_t(row) >= filterFiles.size()) return nullptr;
    auto* cell = dynamic_cast<SimilarCellView*>(tableView.makeView(cellIdentifier, this));
    if (!cell) return nullptr;
    const Category& group = filterFiles[std::size_t(row)];
    if (cell->categoryCheck) cell->categoryCheck->setState(group.state);
    cell->categoryImage->setImage(Image::named(group.image));
    cell->categoryTitle->setStringValue(DetailDD::shortened(group.title, titleUnits));
    // The tooltip keeps the whole title, as the cell may show only its first 22 units.
    cell->categoryTitle->setToolTipText(group.title);
    cell->categorySize->setStringValue(bytesFormatter.string(group.size));
    // Counts all rows of the group, the first one included.
    cell->childNumber->setStringValue(std::to_string(group.files.size()));
    const Color badge = UIInfo::nsColor("category_size_font");
    cell->categorySize->setBackgroundColor(badge);
    cell->childNumber->setBackgroundColor(badge);
    // The styles restyle the texts set above.
    UIUtil::setTextAttribute(*cell->categoryTitle, UIInfo::nsMyUI("category_title_font"));
    UIUtil::setTextAttribute(*cell->categorySize, UIInfo::nsMyUI("category_size_text_font"),
                             TextAlignment::center);
    UIUtil::setTextAttribute(*cell->childNumber, UIInfo::nsMyUI("category_size_text_font"),
                             TextAlignment::center);
    return cell;
}

std::unique_ptr<TableRowView> SimilarCategoryDD::tableViewRowViewForRow(TableView&, std::int64_t) {
    auto rowView = std::make_unique<CustomHighlineRowView>();
    rowView->setTableSelectColor(UIInfo::nsColor("main_category_select_color"));
    return rowView;
}
