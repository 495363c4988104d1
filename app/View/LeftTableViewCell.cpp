/*
 * Builds a list cell in code: a label above a thin translucent white line, both children of the
 * cell and so deleted with it.
 */
#include "app/View/LeftTableViewCell.hpp"

#include "platform/appkit/Box.hpp"
#include "platform/appkit/TextField.hpp"

#include <QVBoxLayout>

LeftTableViewCell::LeftTableViewCell(const Rect& frame) : TableCellView(frame) {}

std::unique_ptr<LeftTableViewCell> LeftTableViewCell::fromLayout() {
    auto cell = std::make_unique<LeftTableViewCell>();
    auto* layout = new QVBoxLayout(cell.get());
    layout->setContentsMargins(28, 0, 12, 0);
    layout->setSpacing(0);
    cell->textLabel = new TextField(cell.get());
    // A module's name too long for the list takes a second line of the row.
    cell->textLabel->setMaximumNumberOfLines(2);
    cell->HorizontalLine = new Box(cell.get());
    cell->HorizontalLine->setFixedHeight(1);
    cell->HorizontalLine->borderColor = Color::colorWithRed(1, 1, 1, 0.18);
    // The stretch of 1 gives the label the spare height, which keeps the line at the bottom edge.
    layout->addWidget(cell->textLabel, 1);
    layout->addWidget(cell->HorizontalLine);
    return cell;
}
