/*
 * Lays out a group's cell from left to right: check box, image, title, then a column with the size
 * above the photo count. The widgets belong to the cell and go with it, and the outlets, being
 * QPointers, then turn null by themselves.
 */
#include "app/SimilarCellView.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

SimilarCellView::SimilarCellView(const Rect& frame) : TableCellView(frame) {}

std::unique_ptr<SimilarCellView> SimilarCellView::fromLayout() {
    auto cell = std::make_unique<SimilarCellView>();
    auto* row = new QHBoxLayout(cell.get());
    row->setContentsMargins(6, 4, 8, 4);
    row->setSpacing(8);

    cell->categoryCheck = Button::checkbox("", cell.get());
    cell->categoryCheck->setAllowsMixedState(true);
    cell->categoryCheck->setFixedSize(20, 20);
    row->addWidget(cell->categoryCheck);

    cell->categoryImage = new ImageView(cell.get());
    cell->categoryImage->setFixedSize(36, 36);
    row->addWidget(cell->categoryImage);

    // The title is cut to a length the column holds, so one line takes it.
    cell->categoryTitle = new TextField(cell.get());
    cell->categoryTitle->setFixedHeight(20);
    cell->categoryTitle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Only the title has a stretch factor, so it takes the spare width; the other widgets keep
    // their fixed sizes.
    row->addWidget(cell->categoryTitle, 1);

    auto* figures = new QVBoxLayout();
    figures->setSpacing(4);
    figures->addStretch(1);
    // Both badges are made alike. The radius of 11 is half their height of 22, which makes the
    // ends full half circles.
    for (QPointer<TextField>* field : {&cell->categorySize, &cell->childNumber}) {
        *field = new TextField(cell.get());
        (*field)->setFixedSize(72, 22);
        (*field)->setDrawsBackground(true);
        (*field)->setWantsLayer(true);
        (*field)->layer().cornerRadius = 11;
        (*field)->layer().masksToBounds = true;
        figures->addWidget(*field);
    }
    figures->addStretch(1);
    row->addLayout(figures);
    return cell;
}
