/*
 * Fills the rows of the dashboard's list of cleaning modules. Each row takes its texts and state
 * from the category at that index in filterFiles, while its size and the position given to the
 * cell come from the row number through SystemStatusService. The category's state decides whether
 * the row shows a running scan or a size with its review button.
 */
#include "app/SystemStatus/View/SystemStatusCategoryDD.hpp"

#include "app/ModuleSizes.hpp"
#include "app/SystemStatus/SystemStatusService.hpp"
#include "app/SystemStatus/View/SystemStatusCellView.hpp"
#include "app/UIInfo.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/ProgressIndicator.hpp"
#include "platform/appkit/TextField.hpp"

SystemStatusCategoryDD::SystemStatusCategoryDD(std::vector<Category> cates, SelectCategoryRow onSelectRow)
    : CategoryDD(std::move(cates), std::move(onSelectRow)) {
    cellIdentifier = cellName;
}

std::int64_t SystemStatusCategoryDD::moduleIndexOfRow(std::int64_t row) {
    // A row outside the module table falls back to 2, the position of its first row.
    return SystemStatusService::positionOfRow(row).value_or(2);
}

std::int64_t SystemStatusCategoryDD::calculate(std::int64_t moduleIndex) {
    return ModuleSizes::totalSize(moduleIndex);
}

// Room for a description of two lines under the title.
double SystemStatusCategoryDD::tableViewHeightOfRow(TableView&, std::int64_t) {
    return 62;
}

TableCellView* SystemStatusCategoryDD::tableView(TableView& tableView, TableColumn*, std::int64_t row) {
    if (row < 0 || row >= static_cast<std::int64_t>(filterFiles.size())) return nullptr;
    // The table view can hand back a cell used earlier for another row, so every property is set
    // on each pass, including both the shown and the hidden case.
    auto* cell = dynamic_cast<SystemStatusCellView*>(tableView.makeView(cellName, this));
    if (!cell) return nullptr;
    const Category& category = filterFiles[static_cast<std::size_t>(row)];
    cell->categoryTitle->setStringValue(UIUtil::localizedString(category.title));
    // A skipped state replaces the category's own description. The replacement is still the
    // untranslated text, since the localisation lookup comes after it.
    std::string description = category.description;
    if (category.state == skippedCleaning) description = "Skipped: being cleaned";
    if (category.state == skippedBrowser) description = "Skipped: a browser is open";
    cell->categoryDescription->setStringValue(UIUtil::localizedString(description));
    cell->selectEvent = selectEvent;
    // Set before the size is worked out, because calculate() takes the position from the cell.
    cell->moduleIndex = moduleIndexOfRow(row);
    // The whole size shows: a cut would drop the unit.
    cell->categorySize->setStringValue(bytesFormatter.string(calculate(cell->moduleIndex)));
    // The spinner and the pair of size and review button exclude each other: a scanning row shows
    // only the spinner.
    const bool scanningRow = category.state == scanning;
    cell->categoryReviewBtn->setVisible(!scanningRow);
    cell->progressIndicator->setVisible(scanningRow);
    cell->categorySize->setVisible(!scanningRow);
    if (scanningRow)
        cell->progressIndicator->startAnimation();
    else
        cell->progressIndicator->stopAnimation();
    // The review button's title is set here along with its font, so it is looked up in the
    // interface language each time the row is built.
    UIUtil::setBtnAttribute(*cell->categoryReviewBtn, UIUtil::localizedString("Review"),
                            UIInfo::nsMyUI("status_review_button_font"));
    UIUtil::setTextAttribute(*cell->categorySize, UIInfo::nsMyUI("status_category_size_font"),
                             TextAlignment::center);
    UIUtil::setTextAttribute(*cell->categoryTitle, UIInfo::nsMyUI("category_title_font"));
    UIUtil::setTextAttribute(*cell->categoryDescription, UIInfo::nsMyUI("status_title_font"),
                             TextAlignment::left);
    return cell;
}
