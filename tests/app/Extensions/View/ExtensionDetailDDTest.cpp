#include "app/Extensions/View/ExtensionDetailDD.hpp"

#include "app/Extensions/ExtensionMoveController.hpp"
#include "app/Extensions/View/ExtensionDetailCellView.hpp"
#include "platform/appkit/OutlineView.hpp"
#include "tests/app/View/ScreensSupport.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

std::shared_ptr<FolderInfo> item(const std::string& path, bool bundle) {
    const URL url = URL::fileURLWithPath(path, bundle);
    return std::make_shared<FolderInfo>(0, url.lastPathComponent(), ImageHandle::named("NSFolder"), 2048,
                                        ColorState::white(), bundle, Date(1520431500), url, bundle);
}

// Both methods work on absolute URL strings, so a test can put an entry of asked into moving
// unchanged to make that item look busy.
struct Mover : ExtensionMoveController {
    void moveItem(const URL& url) override { asked.push_back(url.absoluteString()); }
    bool isMoving(const std::string& url) const override { return moving.count(url) > 0; }
    std::vector<std::string> asked;
    std::set<std::string> moving;
};

class ExtensionDetailDDTest : public screens::ScreenTest {
protected:
    OutlineView outline;
    void SetUp() override {
        ScreenTest::SetUp();
        outline.registerLayout(ExtensionDetailCellView::cellViewName,
                               [] { return ExtensionDetailCellView::fromLayout(); });
        outline.resize(800, 300);
    }
    ExtensionDetailCellView* cellFor(ExtensionDetailDD& dd, const std::shared_ptr<FolderInfo>& n) {
        // The cast yields null for a view of another type, so tests assert on the result before
        // they use it.
        return dynamic_cast<ExtensionDetailCellView*>(
            dd.outlineView(outline, outline.tableColumn(), OutlineItem::of(n)));
    }
};

} // namespace

// The switch shows the item off exactly when its own folder is a " Display" one.
TEST_F(ExtensionDetailDDTest, TheSwitchShowsWhereTheItemLies) {
    struct Case {
        const char* path;
        const char* image;
    };
    // Only the immediate parent's name counts, and the match needs the space and the capital D:
    // "Widgets Display Old" is off, "WidgetsDisplay" is on, and so is an item in Sub below an off
    // folder.
    const Case cases[] = {
        {"/Library/Widgets Display/Clock.wdgt", "ExtensionUnSelect"},
        {"/Library/Widgets/Clock.wdgt", "ExtensionSelect"},
        {"/Library/WidgetsDisplay/Clock.wdgt", "ExtensionSelect"},
        {"/Library/Widgets display/Clock.wdgt", "ExtensionSelect"},
        {"/Library/Widgets Display Old/Clock.wdgt", "ExtensionUnSelect"},
        {"/Library/Widgets Display/Sub/Clock.wdgt", "ExtensionSelect"},
    };
    ExtensionDetailDD dd({});
    for (const Case& c : cases) {
        auto n = item(c.path, true);
        auto* cell = cellFor(dd, n);
        ASSERT_NE(cell, nullptr) << c.path;
        ASSERT_TRUE(cell->moveBtn && cell->moveBtn->image()) << c.path;
        EXPECT_EQ(cell->moveBtn->image()->name(), c.image) << c.path;
        EXPECT_EQ(cell->isHiddenOrShow, std::string(c.image) == "ExtensionSelect" ? 1 : 0) << c.path;
        EXPECT_FALSE(cell->detailCheck) << "no tick";
    }
}

TEST_F(ExtensionDetailDDTest, TheSwitchAsksItsScreenAndWaitsWhileTheMoveRuns) {
    ExtensionDetailDD dd({});
    auto n = item("/Library/Internet Plug-Ins/Flash Player.plugin", true);
    // Without a screen the switch does nothing.
    auto* cell = cellFor(dd, n);
    ASSERT_NE(cell, nullptr);
    cell->moveBtn->performClick();

    Mover mover;
    dd.moveController = &mover;
    cell = cellFor(dd, n);
    EXPECT_TRUE(cell->moveBtn->isEnabled());
    cell->moveBtn->performClick();
    // One click asks once, with spaces percent-encoded and the closing slash of a directory URL.
    EXPECT_EQ(mover.asked,
              std::vector<std::string>{"file:///Library/Internet%20Plug-Ins/Flash%20Player.plugin/"});
    mover.moving.insert(mover.asked.front());
    cell = cellFor(dd, n);
    EXPECT_FALSE(cell->moveBtn->isEnabled());
    // The image stays as the item lies until the row is built on its new URL.
    EXPECT_EQ(cell->moveBtn->image()->name(), "ExtensionSelect");

    // Reveal selects the decoded path.
    cell->showFolder();
    ASSERT_EQ(workspaceCalls.size(), 1u);
    EXPECT_EQ(workspaceCalls[0], "select /Library/Internet Plug-Ins/Flash Player.plugin root=");
}
