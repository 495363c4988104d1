/*
 * Turns a list of figures into legend rows. The table asks for the row count and height, then for
 * one cell per row; tableView fetches the cell by cellName and fill writes the figure into it. The
 * same cellName also selects how the value is worded, and the row number selects the colour, so
 * the order of machineInfo decides both place and colour.
 */
#include "app/SystemStatus/View/SystemStatusTableView.hpp"

#include "app/SystemStatus/SystemStatusChart.hpp"
#include "app/SystemStatus/View/SystemStatusLegendCellView.hpp"
#include "app/UIInfo.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/TextField.hpp"

SystemStatusTableView::SystemStatusTableView(SystemStatusService::FigureList info, std::string cellName)
    : machineInfo(std::move(info)), cellName(std::move(cellName)) {}

void SystemStatusTableView::reload(SystemStatusService::FigureList info) {
    machineInfo = std::move(info);
}

std::int64_t SystemStatusTableView::numberOfRows(TableView&) {
    return static_cast<std::int64_t>(machineInfo.size());
}

double SystemStatusTableView::tableViewHeightOfRow(TableView&, std::int64_t) {
    return 20;
}

bool SystemStatusTableView::tableViewShouldSelectRow(TableView&, std::int64_t) {
    return false;
}

TableCellView* SystemStatusTableView::tableView(TableView& tableView, TableColumn*, std::int64_t row) {
    if (row < 0 || row >= static_cast<std::int64_t>(machineInfo.size())) return nullptr;
    // The cast gives null for a missing cell as well as for one of another class, and the table
    // then gets no view.
    auto* cell = dynamic_cast<SystemStatusLegendCellView*>(tableView.makeView(cellName, this));
    if (!cell) return nullptr;
    fill(*cell, row);
    return cell;
}

void SystemStatusTableView::fill(SystemStatusLegendCellView& cell, std::int64_t row) const {
    // fill is public and can be called without tableView, so it checks the range itself before
    // indexing.
    if (row < 0 || row >= static_cast<std::int64_t>(machineInfo.size())) return;
    const auto& [name, size] = machineInfo[static_cast<std::size_t>(row)];
    if (cell.nameField)
        cell.nameField->setStringValue(UIUtil::languageBundle ? UIUtil::localizedString(name) : name + ":");
    if (cell.valueField)
        cell.valueField->setStringValue(UIUtil::localizedNumber(SystemStatusChart::valueText(
            SystemStatusChart::typeOfCell(cellName).value_or(""), size, UIUtil::localizedString("GB"))));
    if (cell.swatch) {
        Layer& layer = cell.swatch->layer();
        // Half the width makes the square swatch a circle: 12 points wide gives a radius of 6.
        const double radius = cell.swatch->width() / 2.0;
        const Color color = UIInfo::nsColor(SystemStatusChart::colorKey(static_cast<std::size_t>(row)));
        // A redraw is asked for only when something differs, so refilling a row of unchanged rank
        // costs no repaint of its swatch.
        if (layer.cornerRadius != radius || !layer.masksToBounds || layer.backgroundColor != color) {
            layer.cornerRadius = radius;
            layer.masksToBounds = true;
            layer.backgroundColor = color;
            cell.swatch->setNeedsDisplay();
        }
    }
}
