// The root controller: the refresh after a change of interface language for each screen that may
// be showing, and hiding the language entries of the application menu.
#include "app/Controller/RootViewController.hpp"
#include "app/AppModuleService.hpp"
#include "app/Controller/Left/LeftTabSwitchController.hpp"
#include "app/Controller/Left/LeftTableViewController.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/Bottom/RightBottomViewController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"
#include "app/Controller/Right/Top/RightTopViewController.hpp"
#include "app/SwitchLanguageService.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "tests/app/View/ScreensSupport.hpp"
#include "tests/support/TempRoot.hpp"

#include <QLayout>

namespace {

// The override leaves out the base's work, so a refresh here leaves nothing behind but a count.
struct CountingBottom : RightBottomViewController {
    int appeared = 0;
    void viewWillAppear() override { ++appeared; }
};

struct CountingTop : RightTopViewController {
    int appeared = 0;
    void viewWillAppear() override { ++appeared; }
};

// The frame with counting System Status overview halves in child 0 of both panes.
struct Frame {
    RootViewController root;
    LeftTableViewController* list = nullptr;
    RightSplitController* split = nullptr;
    CountingTop* top = nullptr;
    CountingBottom* bottom = nullptr;
    // Builds the tree by hand: the list under its tab switch, then the split with an upper and a
    // lower pane. Each static_cast relies on addChild handing back the very controller passed in.
    Frame() {
        list = static_cast<LeftTableViewController*>(
            root.addChild(std::make_unique<LeftTabSwitchController>())
                ->addChild(std::make_unique<LeftTableViewController>()));
        split = static_cast<RightSplitController*>(root.addChild(std::make_unique<RightSplitController>()));
        auto* upper = split->addChild(std::make_unique<RightTopTabSwitchController>());
        auto* lower = split->addChild(std::make_unique<RightBottomTabSwitchController>());
        top = static_cast<CountingTop*>(upper->addChild(std::make_unique<CountingTop>()));
        bottom = static_cast<CountingBottom*>(lower->addChild(std::make_unique<CountingBottom>()));
        // With child 0 added above, each pane ends up with 21 children, all of them counting, so
        // any screen a test switches to can report its appearances.
        for (int i = 1; i < 21; ++i) {
            upper->addChild(std::make_unique<CountingTop>());
            lower->addChild(std::make_unique<CountingBottom>());
        }
        root.view()->resize(1000, 760);
        root.view()->show();
        // Activating the layout places the children at once, without waiting for the event loop.
        root.view()->layout()->activate();
        list->viewWillAppear();
        split->viewWillAppear();
        // Setting up may already have counted an appearance. Only child 0 goes back to zero, so a
        // test on another screen has to compare counts from before and after.
        top->appeared = bottom->appeared = 0;
    }
    ~Frame() { root.view()->hide(); }
    // How often each half of a screen pair was asked to appear.
    std::pair<int, int> appearances(const std::string& screen) const {
        // A screen that is missing or of another type gives -1, which cannot be mistaken for a
        // screen that never appeared, 0.
        auto* t =
            dynamic_cast<CountingTop*>(RightSplitController::tabChild(split->rightTopController, screen));
        auto* b = dynamic_cast<CountingBottom*>(
            RightSplitController::tabChild(split->rightBottomController, screen));
        return {t ? t->appeared : -1, b ? b->appeared : -1};
    }
    void changeLanguage() {
        // Only announces the change; the language itself stays as it is. A test that wants a
        // different one must call setUserLanguage first.
        NotificationCenter::defaultCenter().post(AppModuleService::fileName() + "changeLanguage");
    }
};

} // namespace

class RootViewControllerTest : public screens::ScreenTest, private screens::BuiltBundleFirst {
protected:
    TempRoot temp;
    void SetUp() override {
        ScreenTest::SetUp();
        // Without a slide the tests can check the current screens right after a switch.
        TabViewController::setSlideDuration(0);
        // The dictionary is static and outlives a test, so a status left by an earlier one would
        // decide which screen shows here.
        for (auto& [name, status] : RightSplitController::viewStatusDict)
            status = 0;
    }
    void TearDown() override {
        // The bundle is static too: dropped here, the German one chosen by a test does not reach
        // the next.
        SwitchLanguageService::bundle.reset();
        ScreenTest::TearDown();
    }
};

// The user stays on the module they are on; its two screens write their texts again.
TEST_F(RootViewControllerTest, ALanguageChangeWhileAModuleShowsKeepsItsRowAndScreens) {
    Frame f;
    EXPECT_EQ(SwitchLanguageService::userLanguage(), SwitchLanguageService::detectLanguage());
    // A click is played in its two steps, first the delegate's question for row 2 and then the
    // selection itself.
    f.list->tableViewShouldSelectRow(*f.list->moduleView, 2);
    f.list->moduleView->selectRowIndexes({2}, false);
    ASSERT_EQ(f.split->currentRightTopController, "Junk File Overview");
    // Taken after the selection, so the appearances that the selection caused are not put down to
    // the language change.
    const auto before = f.appearances("Junk File Overview");

    SwitchLanguageService::setUserLanguage("de");
    f.changeLanguage();
    // The list must have taken up the new bundle, not just redrawn from the one it held.
    EXPECT_EQ(LeftTableViewController::languageBundle->bundlePath(),
              SwitchLanguageService::getBundle()->bundlePath());
    EXPECT_EQ(f.list->moduleView->selectedRowIndexes(), IndexSet{2});
    EXPECT_EQ(f.list->currentRow, 2);
    EXPECT_EQ(f.split->currentRightTopController, "Junk File Overview");
    EXPECT_EQ(f.split->currentRightBottomController, "Junk File Overview");
    const auto after = f.appearances("Junk File Overview");
    // Exactly one more: a second refresh would fail as well. So would a missing screen, since -1
    // is not the expected -1 + 1 = 0.
    EXPECT_EQ(after.first, before.first + 1);
    EXPECT_EQ(after.second, before.second + 1);
    EXPECT_EQ(f.list->brandTitle->stringValue(), LeftTableViewController::localizedString("Tidvel"));
}

TEST_F(RootViewControllerTest, ALanguageChangeOnTheSystemStatusDetailBringsTheOverview) {
    Frame f;
    // Starts from the detail screen, the case where the refresh must go back to the overview and
    // leave the module's status at 0.
    f.split->rightBottomViewTransitionRightTopAndBottomView("System Status Detail",
                                                            TransitionOptions::slideLeft);
    f.changeLanguage();
    EXPECT_EQ(f.split->currentRightTopController, "System Status Overview");
    EXPECT_EQ(RightSplitController::viewStatusDict["System Status"], 0);
}

TEST_F(RootViewControllerTest, OnTheSystemStatusOverviewNothingSlidesAndOnlyTheBottomHalfRewrites) {
    Frame f;
    f.changeLanguage();
    // The constructor cleared both counters of child 0, so these are plain totals and need no
    // earlier count to compare with.
    EXPECT_EQ(f.bottom->appeared, 1);
    EXPECT_EQ(f.top->appeared, 0);
    EXPECT_EQ(f.split->currentRightTopController, "System Status Overview");
}

TEST_F(RootViewControllerTest, LanguageEntriesHideOnlyUnderConfigure) {
    // A bare root without children is enough, as setLanguage is checked here only through the
    // menu.
    RootViewController root;
    Menu menu("Tidvel");
    MenuItem* configure = menu.addItem("Configure");
    auto* sub = new Menu("Configure");
    MenuItem* language = sub->addItem("Language");
    MenuItem* settings = sub->addItem("Settings...");
    menu.setSubmenu(sub, configure);
    MenuItem* help = menu.addItem("Help");
    auto* helpMenu = new Menu("Help");
    // Its title also starts with "Language", so a search through all submenus rather than
    // Configure alone would hide it and fail below.
    MenuItem* helpLanguage = helpMenu->addItem("Language Help");
    menu.setSubmenu(helpMenu, help);
    Application::shared().setMainMenu(&menu);

    root.setLanguage();
    EXPECT_TRUE(language->isHidden());
    EXPECT_FALSE(settings->isHidden());
    EXPECT_FALSE(helpLanguage->isHidden());
    // The menu lives on this test's stack, so the shared application must let go of it before the
    // test ends. This also sets up the call without a menu.
    Application::shared().setMainMenu(nullptr);
    // No menu: nothing to do.
    root.setLanguage();
}
