#pragma once
// One row of the scan of all modules: the module's title and description, and either a spinner
// while the module scans or the size it found with a Review button that opens its results. The
// row's module and the Review action are set by the list each time it hands the cell out.

#include "platform/appkit/TableCellView.hpp"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>

class Button;
class ProgressIndicator;
class TextField;

class SystemStatusCellView : public TableCellView {
public:
    explicit SystemStatusCellView(QWidget* parent = nullptr);

    QPointer<Button> categoryReviewBtn;
    QPointer<TextField> categoryTitle;
    QPointer<TextField> categoryDescription;
    QPointer<TextField> categorySize;
    QPointer<ProgressIndicator> progressIndicator;
    std::int64_t status = 0;
    std::int64_t moduleIndex = 0;
    std::function<void(std::int64_t)> selectEvent;

    // The Review button's action: the row's module to selectEvent, when there is one.
    void converToNewView(Button* sender);

    static std::unique_ptr<TableCellView> fromLayout();
};
