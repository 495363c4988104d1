#pragma once
// The data source and delegate of one legend table on the dashboard: its rows in display order
// (largest first, set by the dashboard), each with the swatch of its rank's colour, its name in
// the interface language and its value. Rows are 20 points high and cannot be selected.

#include "app/SystemStatus/SystemStatusService.hpp"
#include "platform/appkit/TableView.hpp"

#include <string>

class SystemStatusLegendCellView;

class SystemStatusTableView : public TableViewDataSource, public TableViewDelegate {
public:
    SystemStatusTableView(SystemStatusService::FigureList info, std::string cellName);

    SystemStatusService::FigureList machineInfo;
    std::string cellName;

    // New rows; the caller reloads the table.
    void reload(SystemStatusService::FigureList info);

    // Shows row `row` in a cell of this legend.
    void fill(SystemStatusLegendCellView& cell, std::int64_t row) const;

    std::int64_t numberOfRows(TableView& in) override;
    double tableViewHeightOfRow(TableView& tableView, std::int64_t heightOfRow) override;
    bool tableViewShouldSelectRow(TableView& tableView, std::int64_t shouldSelectRow) override;
    TableCellView* tableView(TableView& tableView, TableColumn* viewFor, std::int64_t row) override;
};
