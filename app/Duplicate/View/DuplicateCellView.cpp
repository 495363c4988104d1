/*
 * Lays out a group cell as one row, in which the title takes the spare width and two stacked
 * badges keep a fixed size at the right end. Construction alone leaves the outlets null; the
 * layout step fills them.
 */
#include "app/Duplicate/View/DuplicateCellView.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

DuplicateCellView::DuplicateCellView(const Rect& frame) : TableCellView(frame) {}

std::unique_ptr<DuplicateCellView> DuplicateCellView::fromLayout() {
    auto cell = std::make_unique<DuplicateCellView>();
    buildLayout(*cell, 20);
    return cell;
}

void DuplicateCellView::buildLayout(DuplicateCellView& cell, int badgeHeight) {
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
    cell.categoryTitle = new TextField(&cell);
    cell.categoryTitle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cell.categoryTitle->setFixedHeight(20);
    row->addWidget(cell.categoryTitle, 1);
    auto* figures = new QVBoxLayout();
    figures->setSpacing(4);
    // Equal stretches above and below keep the pair of badges centred vertically.
    figures->addStretch(1);
    // Pointers to the outlets, so that the loop assigns the cell's own members.
    for (QPointer<TextField>* badge : {&cell.categorySize, &cell.childNumber}) {
        *badge = new TextField(&cell);
        (*badge)->setFixedSize(72, badgeHeight);
        (*badge)->setDrawsBackground(true);
        (*badge)->setWantsLayer(true);
        (*badge)->layer().cornerRadius = badgeHeight / 2.0;
        (*badge)->layer().masksToBounds = true;
        figures->addWidget(*badge);
    }
    figures->addStretch(1);
    row->addLayout(figures);
}
