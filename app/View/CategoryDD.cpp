/*
 * Feeds a category table from two lists: the full one handed in and the filtered, ordered one that
 * the rows index. A new list goes through the last search, and a search ends by applying the last
 * sort, so keyword and order both survive a reload. Row heights and cell contents are worked out
 * from the same entry and must agree on text. Nothing here reloads the table, so that is left to
 * the caller after a change.
 */
#include "app/View/CategoryDD.hpp"

#include "app/UIInfo.hpp"
#include "app/View/CategoryCellView.hpp"
#include "app/View/CustomHighlineRowView.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Image.hpp"
#include "platform/foundation/Locale.hpp"

#include <QStyle>

#include <algorithm>

CategoryDD::CategoryDD(std::vector<Category> cates, SelectCategoryRow onSelectRow)
    : categories(std::move(cates)), selectCategoryRow(std::move(onSelectRow)) {}

void CategoryDD::reloadData(const std::vector<Category>& cates) {
    categories = cates;
    searchFiles(keywords);
}

// The shown list is rebuilt from the full one each time, so a shorter keyword brings rows back.
// That also restores the original order, which is why the sort has to run again.
void CategoryDD::searchFiles(const std::string& text) {
    keywords = text;
    if (text.empty()) {
        filterFiles = categories;
        if (sortedBy) sort(sortedBy->first, sortedBy->second);
        return;
    }
    filterFiles.clear();
    for (const Category& c : categories) {
        if (Locale::localizedCaseInsensitiveContains(c.title, text)) filterFiles.push_back(c);
    }
    if (sortedBy) sort(sortedBy->first, sortedBy->second);
}

// Works on the shown list as it stands, so entries with equal keys keep their present order:
// sorting by name and then by size leaves equal sizes in name order.
void CategoryDD::sort(const std::string& sortDirection, const std::string& sortby) {
    const bool ascending = sortDirection == "ascending";
    std::function<bool(const Category&, const Category&)> less;
    if (sortby == "name")
        less = [](const Category& a, const Category& b) { return a.title < b.title; };
    else if (sortby == "size")
        less = [](const Category& a, const Category& b) { return a.size < b.size; };
    else
        return;
    // An unknown key has returned by now, so the last valid order stays recorded. When a search
    // calls this, both arguments refer into sortedBy itself; make_pair copies them before the
    // assignment replaces them, and neither is used afterwards.
    sortedBy = std::make_pair(sortDirection, sortby);
    std::vector<Category> sorted = filterFiles;
    // Descending swaps the arguments instead of reversing the result, which keeps ties stable:
    // sizes A 5, B 9, C 5 come out as B, A, C.
    if (ascending)
        std::stable_sort(sorted.begin(), sorted.end(), less);
    else
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](const Category& a, const Category& b) { return less(b, a); });
    filterFiles = std::move(sorted);
}

std::int64_t CategoryDD::numberOfRows(TableView&) {
    return std::int64_t(filterFiles.size());
}

// The line under a category's title: its note when it has one, else its description. The row is
// as tall as this text needs.
namespace {

// A note that is present but empty still replaces the description. The height and the cell both
// use this function, so the measured text is the one shown.
std::string shownDescription(const Category& category) {
    return UIUtil::localizedString(category.note.value_or(category.description));
}

} // namespace

// A row outside the shown list gets the standard height.
double CategoryDD::tableViewHeightOfRow(TableView& tableView, std::int64_t row) {
    if (row < 0 || std::size_t(row) >= filterFiles.size()) return CategoryCellView::standardHeight;
    const Category& category = filterFiles[std::size_t(row)];
    // As wide as a cell once the list's scroll bar shows.
    const int scrollBar = tableView.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return CategoryCellView::rowHeight(UIUtil::localizedString(category.title),
                                       UIInfo::nsFont("category_title_font"), shownDescription(category),
                                       UIInfo::nsFont("category_description_font"),
                                       tableView.width() - scrollBar);
}

TableCellView* CategoryDD::tableView(TableView& tableView, TableColumn*, std::int64_t row) {
    if (row < 0 || std::size_t(row) >= filterFiles.size()) return nullptr;
    // The cast gives null for a cell of another kind as well as for no cell, and the row then gets
    // none.
    auto* cell = dynamic_cast<CategoryCellView*>(tableView.makeView(cellIdentifier, this));
    if (!cell) return nullptr;
    const Category& category = filterFiles[std::size_t(row)];

    if (category.realImage)
        cell->categoryImage->setImage(Image::fromHandle(*category.realImage));
    else
        cell->categoryImage->setImage(Image::named(category.image));
    cell->categoryTitle->setStringValue(UIUtil::localizedString(category.title));
    cell->categorySize->setStringValue(bytesFormatter.string(category.size));
    cell->categoryDescription->setStringValue(shownDescription(category));
    // A cell without a check box shows no state.
    if (cell->categoryCheck) cell->categoryCheck->setState(category.state);
    cell->categorySize->setBackgroundColor(UIInfo::nsColor("category_size_font"));

    // The styles restyle the texts set above.
    UIUtil::setTextAttribute(*cell->categorySize, UIInfo::nsMyUI("category_size_text_font"),
                             TextAlignment::center);
    UIUtil::setTextAttribute(*cell->categoryTitle, UIInfo::nsMyUI("category_title_font"));
    UIUtil::setTextAttribute(*cell->categoryDescription, UIInfo::nsMyUI("category_description_font"),
                             TextAlignment::left, 250);
    // Comes last because the heights depend on both the texts and the fonts set above.
    cell->fitTexts();
    return cell;
}

bool CategoryDD::tableViewShouldSelectRow(TableView&, std::int64_t row) {
    if (selectCategoryRow) selectCategoryRow(row);
    return true;
}

// Each call makes a new row view and passes its ownership to the caller.
std::unique_ptr<TableRowView> CategoryDD::tableViewRowViewForRow(TableView&, std::int64_t) {
    auto rowView = std::make_unique<CustomHighlineRowView>();
    rowView->setTableSelectColor(UIInfo::nsColor("category_select_font"));
    return rowView;
}
