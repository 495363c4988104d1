/*
 * Drives a real right split whose two panes are replaced by recording ones, and checks which
 * transitions each pane is asked for, in which order and with which animation. A request goes to
 * the split, directly or through the bottom pane; the split passes it to both panes and updates
 * its current screen names and the module's status. Each recorder notes the request and then lets
 * the real pane carry it out, so the selected child can be checked too. The list of moves and the
 * status table outlive a single test, so building a Frame resets both.
 */
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/CleanDone/RightTopCleanDoneViewController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <optional>
#include <vector>

namespace {

// One request as a pane received it. The defaulted comparison lets a test compare a whole sequence
// at once.
struct Move {
    std::string pane;
    std::string from;
    std::string to;
    TransitionOptions option;
    bool operator==(const Move&) const = default;
};

// Shared by both recorders, so the order between the top and bottom pane is kept as well.
std::vector<Move> gMoves;

class RecordingTop : public RightTopTabSwitchController {
public:
    void rootTransitionChildren(const std::string& from, const std::string& to,
                                TransitionOptions option) override {
        // Recorded before the real transition runs, so a request counts even when it leads to the
        // screen already shown.
        gMoves.push_back({"top", from, to, option});
        RightTopTabSwitchController::rootTransitionChildren(from, to, option);
    }
};

class RecordingBottom : public RightBottomTabSwitchController {
public:
    void rootTransitionChildren(const std::string& from, const std::string& to,
                                TransitionOptions option) override {
        gMoves.push_back({"bottom", from, to, option});
        RightBottomTabSwitchController::rootTransitionChildren(from, to, option);
    }
};

// A right split with both panes holding 21 plain screens, shown once so the panes are linked.
struct Frame {
    std::unique_ptr<RightSplitController> split = std::make_unique<RightSplitController>();
    // Borrowed pointers; the split owns both panes.
    RecordingTop* top = nullptr;
    RecordingBottom* bottom = nullptr;

    // The order matters: panes first, then their screens, then the showing that links the panes to
    // the split, and the resets last.
    Frame() {
        top = static_cast<RecordingTop*>(split->addChild(std::make_unique<RecordingTop>()));
        bottom = static_cast<RecordingBottom*>(split->addChild(std::make_unique<RecordingBottom>()));
        // As many screens as the split's name table has entries, so position 20, the clean-done
        // screen, exists too.
        for (int i = 0; i < 21; ++i) {
            top->addChild(std::make_unique<ViewController>());
            bottom->addChild(std::make_unique<ViewController>());
        }
        split->view()->resize(600, 400);
        split->viewWillAppear();
        // Drops anything the panes were asked to do while being shown, so a test sees its own
        // moves only.
        gMoves.clear();
        // The table is static and keeps what an earlier test wrote. This loop resets entries that
        // exist but cannot bring back one that was erased.
        for (auto& [name, status] : RightSplitController::viewStatusDict)
            status = 0;
    }
};

class RightSplitTransitions : public testing::Test {
protected:
    // Widgets need a QApplication and only one may exist, so it is made once if there is none and
    // then left alive.
    static void SetUpTestSuite() {
        // Static because QApplication keeps referring to argc and argv for as long as it lives.
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
};

} // namespace

TEST_F(RightSplitTransitions, NamedTransitionsMoveBothPanesAndRecordTheModule) {
    Frame f;
    EXPECT_EQ(f.split->rightTopController, f.top);
    EXPECT_EQ(f.split->rightBottomController, f.bottom);

    // The two panes get different animations here, so a mix-up between the arguments would show in
    // the recorded moves.
    f.split->leftViewTransitionRightTopAndBottomView("Junk File Detail", TransitionOptions::slideDown,
                                                     TransitionOptions::slideRight);
    EXPECT_EQ(f.split->currentRightTopController, "Junk File Detail");
    EXPECT_EQ(f.split->currentRightBottomController, "Junk File Detail");
    EXPECT_EQ(RightSplitController::viewStatusDict.at("Junk File"), 1);
    EXPECT_EQ(f.top->selectedTabViewItemIndex(), 3u);
    EXPECT_EQ(f.bottom->selectedTabViewItemIndex(), 3u);

    // Through the bottom pane, as a module screen asks; the same screen again still asks both.
    f.bottom->transitionDetailOrOverview("Junk File Overview", TransitionOptions::slideRight);
    f.bottom->transitionDetailOrOverview("Junk File Overview", TransitionOptions::slideRight);
    EXPECT_EQ(RightSplitController::viewStatusDict.at("Junk File"), 0);
    // Three requests with two panes each give six moves, the top pane first each time. The
    // starting screen of each move is the end of the one before, and the last pair goes from a
    // screen to itself.
    const std::vector<Move> expected{
        {"top", "System Status Overview", "Junk File Detail", TransitionOptions::slideDown},
        {"bottom", "System Status Overview", "Junk File Detail", TransitionOptions::slideRight},
        {"top", "Junk File Detail", "Junk File Overview", TransitionOptions::slideRight},
        {"bottom", "Junk File Detail", "Junk File Overview", TransitionOptions::slideRight},
        {"top", "Junk File Overview", "Junk File Overview", TransitionOptions::slideRight},
        {"bottom", "Junk File Overview", "Junk File Overview", TransitionOptions::slideRight},
    };
    EXPECT_EQ(gMoves, expected);
}

TEST_F(RightSplitTransitions, WithoutATopPaneOnlyTheBottomMovesAndBothNamesChange) {
    Frame f;
    // Only the link is cut; the pane is still a child of the split. The split must skip the
    // missing pane yet change both names, so that they stay in step.
    f.split->rightTopController = nullptr;
    f.split->leftViewTransitionRightTopAndBottomView("Privacy Overview", TransitionOptions::slideUp,
                                                     TransitionOptions::slideLeft);
    ASSERT_EQ(gMoves.size(), 1u);
    EXPECT_EQ(gMoves[0].pane, "bottom");
    EXPECT_EQ(f.split->currentRightTopController, "Privacy Overview");
    EXPECT_EQ(f.split->currentRightBottomController, "Privacy Overview");
}

TEST_F(RightSplitTransitions, IntoAndOutOfTheCleanDoneScreen) {
    Frame f;
    f.split->leftViewTransitionRightTopAndBottomView("LargeAndOld File Detail", TransitionOptions::slideDown,
                                                     TransitionOptions::slideRight);
    gMoves.clear();
    // The module number and the cleaned size are handed over through static members of the
    // clean-done screen, which the next lines read back.
    f.split->cleanDoneViewTransition(true, 4, 1048576, 12);
    EXPECT_EQ(RightTopCleanDoneViewController::moduleIndex, 4);
    EXPECT_EQ(RightTopCleanDoneViewController::cleanSize, 1048576);
    EXPECT_EQ(f.split->currentRightTopController, "cleanDoneView");
    EXPECT_EQ(f.split->currentRightBottomController, "cleanDoneView");
    // Entering the clean-done screen leaves the module's status alone, because the way back is
    // chosen from it.
    EXPECT_EQ(RightSplitController::viewStatusDict.at("LargeAndOld File"), 1);
    EXPECT_EQ(f.top->selectedTabViewItemIndex(), 20u);
    ASSERT_EQ(gMoves.size(), 2u);
    EXPECT_EQ(gMoves[0].option, TransitionOptions::slideLeft);
    EXPECT_EQ(gMoves[1].option, TransitionOptions::slideLeft);

    // Status 1 leads back to the detail screen, 0 to the overview, and a module with no entry is
    // treated like 0.
    struct Case {
        std::optional<int> status;
        const char* back;
    };
    const Case cases[] = {{1, "LargeAndOld File Detail"},
                          {0, "LargeAndOld File Overview"},
                          {std::nullopt, "LargeAndOld File Overview"}};
    for (const auto& c : cases) {
        f.split->cleanDoneViewTransition(true, 4, 10, 1);
        // Set after entering and before leaving, since the status is read on the way back.
        if (c.status)
            RightSplitController::viewStatusDict["LargeAndOld File"] = *c.status;
        else
            RightSplitController::viewStatusDict.erase("LargeAndOld File");
        // Removes the moves of entering, so that only the return is compared.
        gMoves.clear();
        f.split->cleanDoneViewTransition(false, 4, 0, 0);
        EXPECT_EQ(f.split->currentRightTopController, c.back);
        EXPECT_EQ(f.split->currentRightBottomController, c.back);
        const std::vector<Move> expected{{"top", "cleanDoneView", c.back, TransitionOptions::slideRight},
                                         {"bottom", "cleanDoneView", c.back, TransitionOptions::slideRight}};
        EXPECT_EQ(gMoves, expected);
    }
    // The last case erased this entry; assigning through the brackets inserts it again, so later
    // tests find the table complete.
    RightSplitController::viewStatusDict["LargeAndOld File"] = 0;
}

TEST_F(RightSplitTransitions, ABottomPaneOutsideASplitIgnoresModuleSwitches) {
    gMoves.clear();
    RecordingBottom loose;
    // With all 21 screens present, position 3 would be a valid target, so an unchanged selection
    // means the request was ignored and not that the screen was missing.
    for (int i = 0; i < 21; ++i)
        loose.addChild(std::make_unique<ViewController>());
    loose.transitionDetailOrOverview("Junk File Detail", TransitionOptions::slideLeft);
    EXPECT_TRUE(gMoves.empty());
    EXPECT_EQ(loose.selectedTabViewItemIndex(), 0u);
}
