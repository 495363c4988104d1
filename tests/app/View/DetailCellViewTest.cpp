/*
 * Drives the item row's cell directly, without an outline around it. Synthetic enter and leave
 * events move its reveal button between hidden and shown, and programmatic clicks send its path to
 * the workspace. The fixture records workspace calls and alerts, so each outcome is read from
 * those lists. A derived cell checks that the click can be redirected.
 */
#include "app/View/DetailCellView.hpp"
#include "tests/app/View/ScreensSupport.hpp"
#include "tests/platform/appkit/PointerEvents.hpp"

namespace {
using pointer::enter;
using pointer::leave;

// Lays itself out in its constructor, so it can live on the stack and still have a button whose
// action is wired to this object. The using-declaration keeps the base overloads of showFolder
// visible, which the override would otherwise hide.
struct PrivacyLikeCell : DetailCellView {
    int reveals = 0;
    PrivacyLikeCell() { buildLayout(*this); }
    using DetailCellView::showFolder;
    void showFolder() override { ++reveals; }
};
} // namespace

using DetailCellViewTest = screens::ScreenTest;

TEST_F(DetailCellViewTest, FreshCellsHoldNothing) {
    DetailCellView bare;
    EXPECT_EQ(bare.selectOpenFileKind, 0);
    EXPECT_TRUE(bare.path.empty());
    EXPECT_FALSE(bare.detailTitle || bare.detailSize || bare.detailImage || bare.detailCheck ||
                 bare.detailDate || bare.detailPath || bare.showFileBTN);

    auto cell = DetailCellView::fromLayout();
    EXPECT_TRUE(cell->detailTitle && cell->detailSize && cell->detailImage && cell->detailCheck &&
                cell->detailDate && cell->detailPath && cell->showFileBTN);
    EXPECT_TRUE(cell->showFileBTN->isHidden());
    EXPECT_TRUE(cell->detailCheck->allowsMixedState());
    EXPECT_EQ(cell->selectOpenFileKind, 0);
    EXPECT_TRUE(cell->path.empty());
}

TEST_F(DetailCellViewTest, RevealButtonShowsOnlyAfterThePointerLeftAndCameBack) {
    auto first = DetailCellView::fromLayout();
    auto second = DetailCellView::fromLayout();
    // Called by hand because the cells never enter a real window; this is the call that resets the
    // memory of an earlier leave.
    first->viewDidMoveToWindow();
    second->viewDidMoveToWindow();

    // Placed under the pointer: that alone shows nothing.
    enter(first.get());
    EXPECT_TRUE(first->showFileBTN->isHidden());
    leave(first.get());
    enter(first.get());
    EXPECT_FALSE(first->showFileBTN->isHidden());
    ASSERT_TRUE(first->showFileBTN->image());
    EXPECT_EQ(first->showFileBTN->image()->name(), "SearchButtonIconActive");

    // On to the next row: the first hides its button, the second (left once already) shows it.
    leave(second.get());
    leave(first.get());
    enter(second.get());
    EXPECT_TRUE(first->showFileBTN->isHidden());
    EXPECT_TRUE(first->showFileBTN->image()) << "hiding keeps the image";
    EXPECT_FALSE(second->showFileBTN->isHidden());

    // A reused cell placed in a window again starts over.
    second->viewDidMoveToWindow();
    leave(second.get());
    EXPECT_TRUE(second->showFileBTN->isHidden());
    enter(second.get());
    EXPECT_FALSE(second->showFileBTN->isHidden());
}

TEST_F(DetailCellViewTest, RevealShowsTheWholePathOrTheFixedError) {
    auto cell = DetailCellView::fromLayout();
    cell->path = "/Users/a/Library/Caches/a very long folder name that the row shows cut";
    // The button is still hidden here, since no pointer event came first; performClick runs its
    // action all the same.
    cell->showFileBTN->performClick();
    ASSERT_EQ(workspaceCalls.size(), 1u);
    EXPECT_EQ(workspaceCalls[0], "select " + cell->path + " root=");
    EXPECT_TRUE(alerts.empty());

    // The item was removed after the scan: the workspace cannot show it.
    setWorkspaceAnswer(false);
    // The alert texts below stay English under the Japanese bundle, which shows that they are not
    // looked up by language.
    LeftTableViewController::languageBundle = screens::languageFolder("ja");
    cell->showFileBTN->performClick();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "ERROR");
    EXPECT_EQ(alerts[0].informative, "This file can not be opened!");
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"OK"}));
    EXPECT_EQ(alerts[0].iconName, "AppIcon");
}

TEST_F(DetailCellViewTest, TheRealWorkspaceFailsOnAMissingItem) {
    // Drops the recording workspace, so the click reaches the real one; alerts are still captured
    // by the fixture.
    Workspace::setShared(nullptr);
    auto cell = DetailCellView::fromLayout();
    cell->path = "/nonexistent/tidvel/removed-after-scan";
    cell->showFileBTN->performClick();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].informative, "This file can not be opened!");
}

TEST_F(DetailCellViewTest, SpecialisedCellsRevealTheirOwnWay) {
    PrivacyLikeCell cell;
    // The button's action calls the cell's reveal through dynamic dispatch.
    cell.showFileBTN->performClick();
    EXPECT_EQ(cell.reveals, 1);
    EXPECT_TRUE(workspaceCalls.empty());
}

TEST(DetailCellViewKind, TextValues) {
    EXPECT_EQ(DetailCellView::kind("openSerive"), DetailCellView::Kind::openSerive);
    EXPECT_EQ(DetailCellView::kind("closeSerive"), DetailCellView::Kind::closeSerive);
    // Only the exact spelling of the raw value matches, so the dictionary spelling gives no kind.
    EXPECT_FALSE(DetailCellView::kind("openService"));
    EXPECT_EQ(DetailCellView::rawValue(DetailCellView::Kind::closeSerive), "closeSerive");
}
