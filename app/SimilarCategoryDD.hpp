#pragma once
// The group list of the similar-image finder: the shared category table's search and sort, each
// row a filled SimilarCellView. A group's title is a photo's own name, shown as it is and never
// looked up as a text to translate.

#include "app/CategoryDD.hpp"

class SimilarCategoryDD : public CategoryDD {
public:
    // A title longer than this many UTF-16 units is cut there and ends in "...".
    static constexpr std::size_t titleUnits = 22;

    SimilarCategoryDD(std::vector<Category> cates, SelectCategoryRow onSelectRow);

    TableCellView* tableView(TableView& tableView, TableColumn* viewFor, std::int64_t row) override;
    std::unique_ptr<TableRowView> tableViewRowViewForRow(TableView& tableView,
                                                         std::int64_t rowViewForRow) override;
};
