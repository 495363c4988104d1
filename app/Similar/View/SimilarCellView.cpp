/*
 * Reuses the duplicate cell's layout builder on a SimilarCellView, passing 22 for the badges.
 */
#include "app/Similar/View/SimilarCellView.hpp"

SimilarCellView::SimilarCellView(const Rect& frame) : DuplicateCellView(frame) {}

std::unique_ptr<SimilarCellView> SimilarCellView::fromLayout() {
    auto cell = std::make_unique<SimilarCellView>();
    buildLayout(*cell, 22);
    return cell;
}
