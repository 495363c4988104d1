/*
 * Compares a cell made directly, whose outlets are empty, with one made by fromLayout, where the
 * five outlets point to subviews and the check box is ready for a mixed state.
 */
#include "app/View/CategoryCellView.hpp"
#include "tests/app/View/ScreensSupport.hpp"

TEST(CategoryCellView, MadeInCodeItHasNoSubviews) {
    CategoryCellView cell(Rect{0, 0, 300, 69});
    EXPECT_FALSE(cell.categoryImage || cell.categoryTitle || cell.categoryDescription || cell.categorySize ||
                 cell.categoryCheck);
    EXPECT_TRUE(cell.children().isEmpty());
    EXPECT_TRUE(cell.files.empty());
    EXPECT_EQ(cell.frame(), (Rect{0, 0, 300, 69}));
}

TEST(CategoryCellView, TheLayoutConnectsTheFiveOutlets) {
    auto cell = CategoryCellView::fromLayout();
    EXPECT_TRUE(cell->categoryImage && cell->categoryTitle && cell->categoryDescription &&
                cell->categorySize && cell->categoryCheck);
    // A category's state can be -1 for mixed, so the box must accept a third state besides on and
    // off.
    EXPECT_TRUE(cell->categoryCheck->allowsMixedState());
    EXPECT_EQ(cell->categoryCheck->buttonType(), ButtonType::switchButton);
    EXPECT_TRUE(cell->categorySize->drawsBackground());
    EXPECT_TRUE(cell->files.empty());
    EXPECT_FALSE(cell->categoryCheck->hasAction()) << "the screen connects the box";
    // Outlets do not own: a subview that goes leaves its outlet empty.
    delete cell->categoryDescription.data();
    EXPECT_FALSE(cell->categoryDescription);
}
