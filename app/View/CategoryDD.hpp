#pragma once
// Presents one module's categories in its category table: all of them and the subset a keyword
// search leaves, sortable by title or size, one filled CategoryCellView per row (icon, translated
// title and description, size badge, check box), each row drawn by a CustomHighlineRowView, and
// the row a user is selecting handed to the screen. The categories are copies taken when the list
// is handed over; their result rows stay shared. Main thread only.

#include "app/Category.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/TableView.hpp"
#include "platform/foundation/ByteCountFormatter.hpp"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CategoryDD : public TableViewDataSource, public TableViewDelegate {
public:
    using SelectCategoryRow = std::function<void(std::int64_t row)>;

    static inline const std::string cellViewName = "categoryCell";

    // Shows no rows until reloadData(cates:) or searchFiles(keywords:) runs.
    CategoryDD(std::vector<Category> cates, SelectCategoryRow onSelectRow);
    ~CategoryDD() override = default;

    std::vector<Category> categories;
    std::vector<Category> filterFiles;
    std::string keywords;
    SelectCategoryRow selectCategoryRow;

    // "ascending" puts the smaller key first; any other direction the larger. Keys: "name" (the
    // untranslated title, byte order), "size"; any other key changes nothing. Reorders the shown
    // categories only and does not reload the table.
    virtual void sort(const std::string& sortDirection, const std::string& sortby);
    // The last order asked for (direction, key), which a new search keeps.
    std::optional<std::pair<std::string, std::string>> sortedBy;
    // Shows the categories whose untranslated title contains the text, ignoring case; all for "".
    virtual void searchFiles(const std::string& keywords);
    // Takes a new list and applies the last search to it.
    virtual void reloadData(const std::vector<Category>& cates);

    std::int64_t numberOfRows(TableView& in) override;
    double tableViewHeightOfRow(TableView& tableView, std::int64_t heightOfRow) override;
    TableCellView* tableView(TableView& tableView, TableColumn* viewFor, std::int64_t row) override;
    // Tells the screen the row first, every time the table asks; every row may be selected.
    bool tableViewShouldSelectRow(TableView& tableView, std::int64_t shouldSelectRow) override;
    std::unique_ptr<TableRowView> tableViewRowViewForRow(TableView& tableView,
                                                         std::int64_t rowViewForRow) override;

protected:
    // The identifier of the cells the rows are made from; a table of another kind of cell names
    // its own.
    std::string cellIdentifier = cellViewName;
    ByteCountFormatter bytesFormatter = UIUtil::byteCountFormatter();
};
