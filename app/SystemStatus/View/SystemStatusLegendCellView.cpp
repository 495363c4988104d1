/*
 * Lays out a legend row as swatch, name and value but gives them no content; the table's delegate
 * fills them whenever it hands the cell out.
 */
#include "app/SystemStatus/View/SystemStatusLegendCellView.hpp"

#include "platform/appkit/TextField.hpp"

#include <QHBoxLayout>

SystemStatusLegendCellView::SystemStatusLegendCellView(QWidget* parent) : TableCellView(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(6);
    swatch = new View(this);
    swatch->setFixedSize(12, 12);
    nameField = new TextField(this);
    nameField->setFont(Font::systemFont(12));
    valueField = new TextField(this);
    valueField->setFont(Font::systemFont(12));
    valueField->setAlignment(TextAlignment::right);
    // One fixed width lines the values up at their right edge in every row, while the name takes
    // what is left.
    valueField->setFixedWidth(72);
    nameField->setMinimumWidth(60);
    layout->addWidget(swatch, 0, Qt::AlignVCenter);
    layout->addWidget(nameField, 1);
    layout->addWidget(valueField, 0);
}

std::unique_ptr<TableCellView> SystemStatusLegendCellView::fromLayout() {
    return std::make_unique<SystemStatusLegendCellView>();
}
