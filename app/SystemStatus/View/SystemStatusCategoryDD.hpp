#pragma once
// The list of the scan of all modules: one row per cleaning module, by row number (Junk File,
// Clutter, Large & Old, Duplicate, Similar, Uninstaller, Extensions, Privacy), showing a spinner
// while the module scans and then what its categories add up to with a Review button. A row the
// scan passed over says why in place of its description. Rows are 50 points high.

#include "app/View/CategoryDD.hpp"

#include <cstdint>
#include <functional>

class SystemStatusCategoryDD : public CategoryDD {
public:
    static inline const std::string cellName = "systemStatusCell";
    // A row's state: its module scans (0) or has ended (1); the scan passed over it because the
    // module was being cleaned, or because a browser was open.
    enum : std::int64_t { scanning = 0, ended = 1, skippedCleaning = 2, skippedBrowser = 3 };

    SystemStatusCategoryDD(std::vector<Category> cates, SelectCategoryRow onSelectRow);

    std::function<void(std::int64_t)> selectEvent;

    // The module's total after its last scan, as its own bar counts it.
    virtual std::int64_t calculate(std::int64_t moduleIndex);
    // The module-table position of a row; rows past the eighth stand for Junk File.
    static std::int64_t moduleIndexOfRow(std::int64_t row);

    double tableViewHeightOfRow(TableView& tableView, std::int64_t heightOfRow) override;
    TableCellView* tableView(TableView& tableView, TableColumn* viewFor, std::int64_t row) override;
};
