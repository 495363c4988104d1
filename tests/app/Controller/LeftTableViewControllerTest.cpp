// The left module list: its rows and cells, the slides chosen for each move, section headers
// refused, switching from elsewhere, the row names, and the usage events each choice posts.
#include "app/Controller/Left/LeftTableViewController.hpp"
#include "app/Controller/Left/LeftTabSwitchController.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"
#include "app/Controller/RootViewController.hpp"
#include "app/SwitchLanguageService.hpp"
#include "app/UIInfo.hpp"
#include "app/View/LeftTableViewCell.hpp"
#include "platform/appkit/Box.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/reporting/ReportingKit.hpp"
#include "tests/app/View/ScreensSupport.hpp"
#include "tests/support/JsonLines.hpp"
#include "tests/support/TempRoot.hpp"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

// One recorded transition: the screen asked for and the slide of each pane. The defaulted
// comparison lets a test check all three in a single expectation.
struct Move {
    std::string to;
    TransitionOptions top;
    TransitionOptions bottom;
    bool operator==(const Move&) const = default;
};

// Records each transition and then passes it on to the real split. Tests can therefore check both
// what the list asked for and the screen that came of it.
class RecordingSplit : public RightSplitController {
public:
    std::vector<Move> moves;
    void leftViewTransitionRightTopAndBottomView(const std::string& toName, TransitionOptions topOption,
                                                 TransitionOptions bottomOption) override {
        moves.push_back({toName, topOption, bottomOption});
        RightSplitController::leftViewTransitionRightTopAndBottomView(toName, topOption, bottomOption);
    }
};

// Root, the list in its container, and a split with 21 plain screens in each pane.
struct Frame {
    // The children go in the same order as in the real window, the list's container at 0 and the
    // split at 1. The root owns them all; the two pointers only refer to them and live as long as
    // the frame.
    RootViewController root;
    LeftTableViewController* list = nullptr;
    RecordingSplit* split = nullptr;
    Frame() {
        list = static_cast<LeftTableViewController*>(
            root.addChild(std::make_unique<LeftTabSwitchController>())
                ->addChild(std::make_unique<LeftTableViewController>()));
        split = static_cast<RecordingSplit*>(root.addChild(std::make_unique<RecordingSplit>()));
        auto* top = split->addChild(std::make_unique<RightTopTabSwitchController>());
        auto* bottom = split->addChild(std::make_unique<RightBottomTabSwitchController>());
        // Both panes get the same number of blank controllers, so a screen index that is valid in
        // one is valid in the other.
        for (int i = 0; i < 21; ++i) {
            top->addChild(std::make_unique<ViewController>());
            bottom->addChild(std::make_unique<ViewController>());
        }
        list->view()->resize(214, 760);
        list->view()->show();
        // Applies the layout at once instead of at the next pass of the event loop, so the table
        // has its size before its cells are asked for.
        list->view()->layout()->activate();
        // Called by hand because no window is there to do it. Moves recorded while setting up are
        // dropped right after, so each test counts only its own.
        list->viewWillAppear();
        split->moves.clear();
    }
    // Runs before the members are destroyed, so the list is still alive when its view is hidden.
    ~Frame() { list->view()->hide(); }
    // Asks the delegate directly, without a mouse or key event. The result says whether the row
    // was accepted.
    bool choose(std::int64_t row) { return list->tableViewShouldSelectRow(*list->moduleView, row); }
    // Null when the row's view is of another type or there is none.
    LeftTableViewCell* cell(std::int64_t row) {
        return dynamic_cast<LeftTableViewCell*>(list->moduleView->view(row));
    }
};

} // namespace

class LeftTableViewControllerTest : public screens::ScreenTest {
protected:
    // Must stay declared before events, whose initialiser uses it; members are initialised in
    // order of declaration.
    TempRoot temp;
    std::filesystem::path events = temp / "/Data";

    // Language bundle and screen statuses are static, so each test starts from plain keys and from
    // overviews, whatever ran before. Reporting writes into this test's own temporary folder,
    // which keeps the event counts exact.
    void SetUp() override {
        ScreenTest::SetUp();
        SwitchLanguageService::bundle.reset();
        for (auto& [name, status] : RightSplitController::viewStatusDict)
            status = 0;
        ASSERT_TRUE(ReportingKit::start(events.string(), {}));
    }
    // Reporting stops before the temporary folder is removed, since that happens only when the
    // fixture's members are destroyed.
    void TearDown() override {
        ReportingKit::stop();
        ScreenTest::TearDown();
    }
    // Waits for the given number of lines, because a posted event need not be in the file yet when
    // the posting call returns.
    std::vector<nlohmann::json> eventLines(std::size_t count) {
        return waitForJsonLines(events / ReportingKit::eventsFileName, count);
    }
};

TEST_F(LeftTableViewControllerTest, AtLaunchSystemStatusIsChosenAndNothingWasPosted) {
    Frame f;
    // Twelve rows in all, with section headers at 1 and 5; the other tests rely on these
    // positions.
    EXPECT_EQ(f.list->moduleView->numberOfRows(), 12);
    EXPECT_EQ(f.list->moduleView->selectedRowIndexes(), IndexSet{0});
    EXPECT_EQ(f.list->currentRow, 0);
    EXPECT_EQ(f.list->rootController, &f.root);
    EXPECT_EQ(f.list->rightSplitController, f.split);
    EXPECT_DOUBLE_EQ(f.list->tableViewHeightOfRow(*f.list->moduleView, 1), 49.85);
    EXPECT_EQ(f.list->brandTitle->stringValue(), "Tidvel");

    // The first module row starts in the chosen style; the others and the headers in their own.
    ASSERT_NE(f.cell(0), nullptr);
    EXPECT_EQ(f.cell(0)->textLabel->stringValue(), "System Status");
    EXPECT_EQ(f.cell(0)->textLabel->effectiveFont(), UIInfo::nsFont("module_name_select_font"));
    EXPECT_TRUE(f.cell(0)->HorizontalLine->isHidden());
    EXPECT_EQ(f.cell(2)->textLabel->effectiveFont(), UIInfo::nsFont("module_name_font"));
    EXPECT_EQ(f.cell(1)->textLabel->effectiveFont(), UIInfo::nsFont("module_header_font"));
    EXPECT_FALSE(f.cell(1)->HorizontalLine->isHidden());
    // Absence can only be shown by giving a late write some time to turn up. The file must not
    // even have been created, which proves that choosing the first row at launch posts nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(std::filesystem::exists(events / ReportingKit::eventsFileName));
}

// Moving to a row further down slides the top pane down and the bottom pane right; any other move
// slides them up and left. The direction is taken from the row before, so the order of the steps
// matters.
TEST_F(LeftTableViewControllerTest, EachMoveSlidesAsItsDirectionSays) {
    Frame f;
    // Set directly, so the starting point changes without a transition or an event.
    f.list->currentRow = 2;
    // A status of 1 makes the row lead to its detail, which is why the first step expects
    // "Uninstall Detail" while the rest expect overviews.
    RightSplitController::viewStatusDict["Uninstall"] = 1;
    struct Step {
        std::int64_t row;
        Move move;
        std::int64_t currentAfter;
    };
    // Traced from row 2: 8 is greater, so down; 3 is less than 8, so up; 3 again is equal, which
    // counts as not greater, so up; 11 is down and 0 is up.
    const Step steps[] = {
        {8, {"Uninstall Detail", TransitionOptions::slideDown, TransitionOptions::slideRight}, 8},
        {3, {"Clutter Overview", TransitionOptions::slideUp, TransitionOptions::slideLeft}, 3},
        {3, {"Clutter Overview", TransitionOptions::slideUp, TransitionOptions::slideLeft}, 3},
        {11, {"Privacy Overview", TransitionOptions::slideDown, TransitionOptions::slideRight}, 11},
        {0, {"System Status Overview", TransitionOptions::slideUp, TransitionOptions::slideLeft}, 0},
    };
    for (const auto& s : steps) {
        f.split->moves.clear();
        EXPECT_TRUE(f.choose(s.row)) << s.row;
        ASSERT_EQ(f.split->moves.size(), 1u) << s.row;
        EXPECT_EQ(f.split->moves[0], s.move) << s.row;
        EXPECT_EQ(f.list->currentRow, s.currentAfter);
        EXPECT_EQ(f.split->currentRightTopController, s.move.to);
    }
    const auto lines = eventLines(5);
    ASSERT_EQ(lines.size(), 5u);
    // A multiset, because choosing row 3 twice must post twice and a set would hide the second
    // event. The order of the lines is deliberately not checked.
    std::multiset<std::string> titles;
    for (const auto& l : lines) {
        EXPECT_EQ(l["name"], "MenuButtonEvent");
        titles.insert(l["attributes"]["title"]);
    }
    EXPECT_EQ(titles, (std::multiset<std::string>{"Uninstall Menu Button", "Clutter Menu Button",
                                                  "Clutter Menu Button", "Privacy Menu Button",
                                                  "System Status Menu Button"}));
}

TEST_F(LeftTableViewControllerTest, SectionHeadersAreRefused) {
    Frame f;
    // Starts from a module between the two headers, so a refused row would show up as a change
    // away from 4.
    f.choose(4);
    f.split->moves.clear();
    for (std::int64_t header : {1, 5}) {
        EXPECT_FALSE(f.choose(header));
        EXPECT_EQ(f.list->currentRow, 4);
    }
    EXPECT_TRUE(f.split->moves.empty());
    EXPECT_EQ(eventLines(1).size(), 1u); // only the choice of row 4
    // The chosen row's label took the chosen style and the previous one gave it up.
    EXPECT_EQ(f.cell(4)->textLabel->effectiveFont(), UIInfo::nsFont("module_name_select_font"));
    EXPECT_EQ(f.cell(0)->textLabel->effectiveFont(), UIInfo::nsFont("module_name_font"));
}

// With the keyboard, a user moves from module to module past the section headers.
TEST_F(LeftTableViewControllerTest, ArrowKeysPassOverTheSectionHeaders) {
    Frame f;
    // sendEvent delivers the key before it returns, so currentRow already holds the outcome.
    auto press = [&](Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(f.list->moduleView, &event);
        return f.list->currentRow;
    };
    // From row 0 the next row is the header at 1, so one press has to land on 2. The same happens
    // around the header at 5, from 4 down to 6 and from 6 back up to 4.
    EXPECT_EQ(press(Qt::Key_Down), 2) << "past Cleanup";
    EXPECT_EQ(f.split->currentRightTopController, "Junk File Overview");
    EXPECT_EQ(press(Qt::Key_Down), 3);
    EXPECT_EQ(press(Qt::Key_Down), 4);
    EXPECT_EQ(press(Qt::Key_Down), 6) << "past Utilities";
    EXPECT_EQ(press(Qt::Key_Up), 4);
    EXPECT_EQ(f.list->moduleView->selectedRowIndexes(), IndexSet{4});
}

TEST_F(LeftTableViewControllerTest, SwitchingFromElsewhereRecordsTheScreenFirst) {
    Frame f;
    // Without a second argument the module's status becomes 1, and so the detail opens. The status
    // must be stored before the row's name is built, or the overview would be shown.
    f.list->convertToNewView(6);
    EXPECT_EQ(RightSplitController::viewStatusDict["Duplicate"], 1);
    // Exactly one move: selecting the row in the table must not start a second transition. The
    // slides also differ from those of a choice made in the list.
    ASSERT_EQ(f.split->moves.size(), 1u);
    EXPECT_EQ(f.split->moves[0],
              (Move{"Duplicate Detail", TransitionOptions::slideLeft, TransitionOptions::slideDown}));
    EXPECT_EQ(f.list->moduleView->selectedRowIndexes(), IndexSet{6});
    EXPECT_EQ(f.list->currentRow, 6);

    // An explicit 0 asks for the overview, even though the call before it opened a detail.
    f.list->convertToNewView(0, 0);
    EXPECT_EQ(RightSplitController::viewStatusDict["System Status"], 0);
    EXPECT_EQ(f.split->moves.back().to, "System Status Overview");

    // Two calls give exactly two lines, both review events, so switching this way posts no menu
    // event on top.
    const auto lines = eventLines(2);
    ASSERT_EQ(lines.size(), 2u);
    std::set<std::string> titles;
    for (const auto& l : lines) {
        EXPECT_EQ(l["name"], "RE-ViewButtonEvent");
        titles.insert(l["attributes"]["title"]);
    }
    EXPECT_EQ(titles, (std::set<std::string>{"Duplicate Review Button", "System Status Review Button"}));
}

TEST_F(LeftTableViewControllerTest, RowNamesAndDirection) {
    Frame f;
    // A module without an entry has to fall back to its overview, just like one whose status is 0.
    RightSplitController::viewStatusDict.erase("LargeAndOld File");
    RightSplitController::viewStatusDict["Privacy"] = 1;
    // Headers have no screen, and neither does 12, one past the last row; all of them give "None"
    // instead of failing.
    EXPECT_EQ(f.list->rowName(1), "None");
    EXPECT_EQ(f.list->rowName(5), "None");
    EXPECT_EQ(f.list->rowName(12), "None");
    EXPECT_EQ(f.list->rowName(4), "LargeAndOld File Overview");
    EXPECT_EQ(f.list->rowName(11), "Privacy Detail");
    // Puts the erased key back, as the dictionary outlives this test.
    RightSplitController::viewStatusDict["LargeAndOld File"] = 0;
    // True only for a row below the current one. Here the current row is 0, so 0 against 0 is
    // false and 1 is true.
    EXPECT_FALSE(f.list->lasterViewCompareNewView(f.list->currentRow));
    EXPECT_TRUE(f.list->lasterViewCompareNewView(f.list->currentRow + 1));
}

TEST_F(LeftTableViewControllerTest, WithoutALanguageBundleTheTitleIsTheSettingItself) {
    Frame f;
    // The list keeps a bundle of its own, apart from the one reset in SetUp. With none loaded, a
    // lookup returns its key unchanged.
    EXPECT_FALSE(LeftTableViewController::languageBundle);
    EXPECT_EQ(f.list->brandTitle->stringValue(), "Tidvel");
    EXPECT_EQ(LeftTableViewController::localizedString("Clean Done"), "Clean Done");
}
