#include "app/View/CategoryCellView.hpp"

#include "platform/appkit/QtConversions.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

CategoryCellView::CategoryCellView(const Rect& frame) : TableCellView(frame) {}

std::unique_ptr<CategoryCellView> CategoryCellView::fromLayout() {
    auto cell = std::make_unique<CategoryCellView>();
    buildLayout(*cell);
    return cell;
}

void CategoryCellView::buildLayout(CategoryCellView& cell) {
    auto* row = new QHBoxLayout(&cell);
    row->setContentsMargins(6, 4, 8, 4);
    row->setSpacing(8);

    cell.categoryCheck = Button::checkbox("", &cell);
    cell.categoryCheck->setAllowsMixedState(true);
    cell.categoryCheck->setFixedSize(20, 20);
    row->addWidget(cell.categoryCheck);

    cell.categoryImage = new ImageView(&cell);
    cell.categoryImage->setFixedSize(36, 36);
    row->addWidget(cell.categoryImage);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addStretch(1);
    // A long title takes more lines rather than being cut: "System Cache" and "System Logs" must
    // stay apart.
    cell.categoryTitle = new TextField(&cell);
    cell.categoryTitle->setMaximumNumberOfLines(3);
    cell.categoryTitle->setFixedHeight(20);
    cell.categoryTitle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cell.categoryDescription = new TextField(&cell);
    cell.categoryDescription->setFixedHeight(17);
    cell.categoryDescription->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    texts->addWidget(cell.categoryTitle);
    texts->addWidget(cell.categoryDescription);
    texts->addStretch(1);
    row->addLayout(texts, 1);

    cell.categorySize = new TextField(&cell);
    cell.categorySize->setFixedSize(72, 24);
    cell.categorySize->setDrawsBackground(true);
    cell.categorySize->setWantsLayer(true);
    cell.categorySize->layer().cornerRadius = 12;
    cell.categorySize->layer().masksToBounds = true;
    row->addWidget(cell.categorySize);
}

void CategoryCellView::fitTexts() {
    if (!categoryTitle || !categoryDescription) return;
    const int width = categoryTitle->width();
    if (width <= 0) return;
    const double line = QFontMetricsF(toQFont(categoryTitle->effectiveFont())).lineSpacing();
    const int needed = categoryTitle->heightForWidth(width);
    const bool threeLines = needed > static_cast<int>(std::ceil(2 * line)) + 2;
    categoryTitle->setFixedHeight(needed);
    categoryDescription->setHidden(threeLines);
    setToolTip(threeLines ? QString::fromStdString(categoryDescription->stringValue()) : QString());
}

void CategoryCellView::resizeEvent(QResizeEvent* event) {
    TableCellView::resizeEvent(event);
    fitTexts();
}
