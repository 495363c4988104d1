#pragma once
// One row of a dashboard legend: a round colour swatch, the figure's name and its value.

#include "platform/appkit/TableCellView.hpp"

#include <QPointer>

#include <memory>

class TextField;
class View;

class SystemStatusLegendCellView : public TableCellView {
public:
    explicit SystemStatusLegendCellView(QWidget* parent = nullptr);

    QPointer<View> swatch;
    QPointer<TextField> nameField;
    QPointer<TextField> valueField;

    // The layout a legend table makes its cells from.
    static std::unique_ptr<TableCellView> fromLayout();
};
