// The clean-done pair: the top half shows the cleaned module's picture and the freed size; Back on
// the bottom half returns both panes to the screen the module last showed.
#include "app/AppModuleService.hpp"
#include "app/Controller/Right/Bottom/CleanDone/RightBottomCleanDoneViewController.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/CleanDone/RightTopCleanDoneViewController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"
#include "app/Module.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/ImageView.hpp"
#include "platform/appkit/TextField.hpp"
#include "tests/app/View/ScreensSupport.hpp"

// Bases are built in the order listed and members after them, so BuiltBundleFirst is complete
// before top is made.
class CleanDoneScreenTest : public screens::ScreenTest, private screens::BuiltBundleFirst {
protected:
    RightTopCleanDoneViewController top;
};

TEST_F(CleanDoneScreenTest, TheTopHalfShowsTheLastCleansPictureAndSize) {
    struct Case {
        std::int64_t module;
        std::int64_t size;
        const char* text;
    };
    // Sizes count in thousands: 1500000 gives 1.5 MB, while 1048576 is 1.048576 MB and is cut to 1
    // MB. Zero is spelled out as a word.
    const Case cases[] = {{4, 1500000, "1.5 MB"}, {2, 0, "Zero KB"}, {3, 1048576, "1 MB"}};
    for (const auto& c : cases) {
        // The screen takes its input from these statics when it appears, so they have to be set
        // before viewWillAppear().
        RightTopCleanDoneViewController::moduleIndex = c.module;
        RightTopCleanDoneViewController::cleanSize = c.size;
        // The second round shows that appearing again with the same values gives the same picture
        // and text.
        for (int again = 0; again < 2; ++again) {
            top.viewWillAppear();
            ASSERT_TRUE(top.imageViews->image());
            EXPECT_EQ(top.imageViews->image()->name(),
                      AppModuleService::appModules()[std::size_t(c.module)].image);
            EXPECT_EQ(top.cleanSizeTextField->stringValue(), c.text);
        }
    }
}

TEST_F(CleanDoneScreenTest, BackReturnsToTheRecordedScreenOfTheCleanedModule) {
    RightSplitController split;
    auto* upper = split.addChild(std::make_unique<RightTopTabSwitchController>());
    auto* lower = split.addChild(std::make_unique<RightBottomTabSwitchController>());
    // Plain controllers stand in for the other screens and put the clean-done pair, added last, at
    // index 20 in both panes.
    for (int i = 0; i < 20; ++i) {
        upper->addChild(std::make_unique<ViewController>());
        lower->addChild(std::make_unique<ViewController>());
    }
    upper->addChild(std::make_unique<RightTopCleanDoneViewController>());
    auto* back = static_cast<RightBottomCleanDoneViewController*>(
        lower->addChild(std::make_unique<RightBottomCleanDoneViewController>()));
    split.view()->resize(700, 500);
    split.viewWillAppear();

    // The recorded status picks the target: 1 leads to "Junk File Detail", 0 to "Junk File
    // Overview". Both rounds use the same split, so the second also shows that the status is read
    // afresh.
    for (int status : {1, 0}) {
        RightSplitController::viewStatusDict["Junk File"] = status;
        // The first argument, true, goes to the clean-done screen. The index 2 belongs to Junk
        // File, whose entry in viewStatusDict then decides where Back leads.
        split.cleanDoneViewTransition(true, 2, 1000, 3);
        EXPECT_EQ(split.currentRightTopController, "cleanDoneView");
        // Asking for the view loads it, so backBtn exists before it is read and clicked.
        back->view();
        back->viewWillAppear();
        EXPECT_EQ(back->backBtn->title(), "Back");
        back->backBtn->performClick();
        const std::string expected = status == 1 ? "Junk File Detail" : "Junk File Overview";
        EXPECT_EQ(split.currentRightTopController, expected);
        EXPECT_EQ(split.currentRightBottomController, expected);
    }
    // The dictionary is static and outlives this test, so the entry is left at 0 for the tests
    // that follow.
    RightSplitController::viewStatusDict["Junk File"] = 0;

    // With the interface in German the title follows the next time the screen shows.
    LeftTableViewController::languageBundle = screens::languageFolder("de");
    back->viewWillAppear();
    EXPECT_EQ(back->backBtn->title(), LeftTableViewController::localizedString("Back"));
    // Without this check a German lookup that fell back to its key would pass, since both sides
    // above would be "Back".
    EXPECT_NE(back->backBtn->title(), "Back");
}

namespace {

// Records the transitions Back asks of it instead of making them.
struct RecordingSplit : RightSplitController {
    std::vector<std::int64_t> backTo; // module index of every return asked for
    void cleanDoneViewTransition(bool to, std::int64_t moduleIndex, std::int64_t, std::int64_t) override {
        // Moves towards the clean-done screen are dropped and the base is not called, so the
        // current controller names keep their starting values.
        if (!to) backTo.push_back(moduleIndex);
    }
};

} // namespace

// Back asks the split that holds its pane, and nothing else: a pane held by some other controller
// (even one inside a split) or by none at all stays where it is.
TEST_F(CleanDoneScreenTest, BackOutsideASplitChangesNothing) {
    // Back passes this static on as the module index, which is why 4 is the value expected in
    // backTo.
    RightTopCleanDoneViewController::moduleIndex = 4;
    enum class Holder { split, otherInsideSplit, none };
    for (Holder holder : {Holder::split, Holder::otherInsideSplit, Holder::none}) {
        RecordingSplit split;
        // Owns the pane only in the case without a holder; in the other two addChild takes
        // ownership and pane merely points to it.
        std::unique_ptr<RightBottomTabSwitchController> loose;
        RightBottomTabSwitchController* pane = nullptr;
        if (holder == Holder::split) {
            pane = static_cast<RightBottomTabSwitchController*>(
                split.addChild(std::make_unique<RightBottomTabSwitchController>()));
        } else if (holder == Holder::otherInsideSplit) {
            // Here the split is the pane's grandparent, which must not count as holding it.
            ViewController* other = split.addChild(std::make_unique<ViewController>());
            pane = static_cast<RightBottomTabSwitchController*>(
                other->addChild(std::make_unique<RightBottomTabSwitchController>()));
        } else {
            loose = std::make_unique<RightBottomTabSwitchController>();
            pane = loose.get();
        }
        // Takes index 0, the tab selected at the start, so finding 0 after the click means the
        // pane has not moved.
        pane->addChild(std::make_unique<ViewController>());
        auto* back = static_cast<RightBottomCleanDoneViewController*>(
            pane->addChild(std::make_unique<RightBottomCleanDoneViewController>()));
        // A copy taken before the click, to compare with the static afterwards.
        const auto statuses = RightSplitController::viewStatusDict;
        back->view();
        back->backBtn->performClick();
        // With the split as holder one return to module 4 is recorded; in the other two cases the
        // list stays empty.
        EXPECT_EQ(split.backTo,
                  holder == Holder::split ? std::vector<std::int64_t>{4} : std::vector<std::int64_t>{})
            << int(holder);
        EXPECT_EQ(pane->selectedTabViewItemIndex(), 0u) << int(holder);
        EXPECT_EQ(RightSplitController::viewStatusDict, statuses) << int(holder);
        EXPECT_EQ(split.currentRightTopController, "System Status Overview") << int(holder);
    }
}
