/*
 * Builds the cell of a category's row: from left to right a check box, a picture, two lines of
 * text and a rounded size field. The constructor makes none of these; fromLayout() makes the cell
 * and then has buildLayout() set its widget fields, each widget being a child of the cell and
 * deleted with it.
 */
#include "app/CategoryCellView.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

CategoryCellView::CategoryCellView(const Rect& frame) : TableCellView(frame) {}

std::unique_ptr<CategoryCellView> CategoryCellView::fromLayout() {
    auto cell = std::make_unique<CategoryCellView>();
    buildLayout(*cell);
    return cell;
}

void CategoryCellView::buildLayout(CategoryCellView& cell) {
    auto* row = new QHBoxLayout(&cell);
    row->setContentsMargins(8, 6, 12, 6);
    row->setSpacing(10);

    cell.categoryCheck = Button::checkbox("", &cell);
    cell.categoryCheck->setAllowsMixedState(true);
    cell.categoryCheck->setFixedSize(20, 20);
    row->addWidget(cell.categoryCheck);

    cell.categoryImage = new ImageView(&cell);
    cell.categoryImage->setFixedSize(40, 40);
    row->addWidget(cell.categoryImage);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addStretch(1);
    cell.categoryTitle = new TextField(&cell);
    cell.categoryTitle->setFixedHeight(20);
    cell.categoryTitle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cell.categoryDescription = new TextField(&cell);
    cell.categoryDescription->setFixedHeight(17);
    cell.categoryDescription->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    texts->addWidget(cell.categoryTitle);
    texts->addWidget(cell.categoryDescription);
    texts->addStretch(1);
    // The stretch factor gives the texts the spare width: fixed parts, gaps and margins take 194,
    // so a cell 400 wide leaves them 206.
    row->addLayout(texts, 1);

    cell.categorySize = new TextField(&cell);
    cell.categorySize->setFixedSize(84, 24);
    cell.categorySize->setDrawsBackground(true);
    cell.categorySize->setWantsLayer(true);
    // Half the height of 24, so the ends are fully round.
    cell.categorySize->layer().cornerRadius = 12;
    cell.categorySize->layer().masksToBounds = true;
    row->addWidget(cell.categorySize);
}
