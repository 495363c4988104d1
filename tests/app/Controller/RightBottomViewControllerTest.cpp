// The bottom screens' base: the bar texts from a fixture module, the confirmation, the cleaning
// states, the on-screen test inside and outside the window's tree, the end look after a dashboard
// scan, and the pruning of emptied groups after a clean.
#include "app/Controller/Right/Bottom/RightBottomViewController.hpp"
#include "app/AppModuleService.hpp"
#include "app/Controller/Left/LeftTabSwitchController.hpp"
#include "app/Controller/Left/LeftTableViewController.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"
#include "app/Controller/RootViewController.hpp"
#include "app/FolderInfo.hpp"
#include "app/Module.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "tests/app/View/ScreensSupport.hpp"

#include <atomic>
#include <optional>
#include <thread>

namespace {

// Index into the table that AppModuleService::appModules() returns. The fixture and every size or
// pruning call below use this same index, so the screen reads exactly the categories the test put
// in.
constexpr std::int64_t fixtureModule = 6; // Duplicate

// Swaps the category list of one entry in the shared module table for as long as the object lives;
// the destructor puts the old list back even when an ASSERT leaves the test early. Two fixtures
// may overlap in one scope, since they are destroyed in reverse order: the later one restores the
// earlier one's list, then the earlier one restores the original.
class FixtureModule {
public:
    // The old list is copied in the initializer, before the body overwrites the entry. Passing
    // nullopt gives a module that has no list at all, which is a different case from an empty
    // list.
    explicit FixtureModule(std::optional<std::vector<Category>> categories)
        : saved_(AppModuleService::appModules()[fixtureModule].categories) {
        AppModuleService::appModules()[fixtureModule].categories = std::move(categories);
    }
    ~FixtureModule() { AppModuleService::appModules()[fixtureModule].categories = saved_; }
    // Refers to the live entry, so it shows what the screen did to the list. It may be empty of a
    // value, so check it before dereferencing.
    std::optional<std::vector<Category>>& categories() {
        return AppModuleService::appModules()[fixtureModule].categories;
    }

private:
    std::optional<std::vector<Category>> saved_;
};

// Only size, tick and children vary; the name, date and index are the same for every row, so rows
// cannot be told apart by them. The tick is 1 for on, 0 for off and -1 for a row whose children
// are partly ticked.
std::shared_ptr<FolderInfo> row(std::int64_t size, std::int64_t checked, FolderInfo::NodeList children = {}) {
    return std::make_shared<FolderInfo>(0, "r", ImageHandle(), size, ColorState::white(), false,
                                        Date::distantPast(), FolderInfo().url, false, std::move(children),
                                        false, checked);
}

// The size is taken as given and not summed from the files, so a test can tell whether a text was
// built from category sizes or from rows.
Category category(std::int64_t size, FolderInfo::NodeList files = {}, std::string title = "") {
    Category c;
    // Must run before files is moved into the category below; afterwards the list can no longer be
    // relied on to hold the rows.
    c.state = AppModuleService::calculateParentState(files);
    c.title = std::move(title);
    c.size = size;
    c.files = std::move(files);
    return c;
}

// The frame of the main window as far as a bottom screen looks: root, list, split, both panes.
struct Frame {
    RootViewController root;
    // Both pointers only borrow: the controllers belong to the tree under root and go away with
    // it.
    LeftTableViewController* list = nullptr;
    RightBottomViewController* screen = nullptr;
    // addChild takes ownership and returns the child it was given, which is why each cast back to
    // the type just made holds. The top pane is added before the bottom one, matching positions 0
    // and 1 in the split's own table of children.
    Frame() {
        list = static_cast<LeftTableViewController*>(
            root.addChild(std::make_unique<LeftTabSwitchController>())
                ->addChild(std::make_unique<LeftTableViewController>()));
        auto* split = root.addChild(std::make_unique<RightSplitController>());
        split->addChild(std::make_unique<RightTopTabSwitchController>());
        screen = static_cast<RightBottomViewController*>(
            split->addChild(std::make_unique<RightBottomTabSwitchController>())
                ->addChild(std::make_unique<RightBottomViewController>()));
    }
};

} // namespace

// The bar here has no parent controller. That is enough for calls that work on the module table or
// on controls passed in, and it doubles as the case of a screen outside the window's tree.
class RightBottomViewControllerTest : public screens::ScreenTest, private screens::BuiltBundleFirst {
protected:
    RightBottomViewController bar;
    TextField label;
};

TEST_F(RightBottomViewControllerTest, TotalAndSelectedSizes) {
    // The total adds category sizes only: 1,500,000 + 500,000 is 2 MB. The selection adds ticked
    // rows: two of 1,000,000 in the first category, then one of 1,000,000 and two children of
    // 500,000 in the second, which makes 4 MB in 5 items. The half-ticked parent is not counted
    // itself, only its ticked children.
    FixtureModule m(std::vector<Category>{
        category(1500000, {row(1000000, 1), row(1000000, 1), row(9000000, 0)}),
        category(500000, {row(1000000, 1), row(0, -1, {row(500000, 1), row(500000, 1), row(700000, 0)})})});
    bar.updateSizeView(fixtureModule, label);
    EXPECT_EQ(label.stringValue(), "2 MB in Total");
    EXPECT_EQ(label.effectiveParagraphStyle().alignment, TextAlignment::left);
    bar.updateSelectItemNumberAndSize(fixtureModule, label);
    EXPECT_EQ(label.stringValue(), "4 MB/5 Item Selected");

    // Only the top rows are cleared; the two children of 500,000 keep their tick. The zero below
    // therefore shows that children do not count under a row that is off.
    for (auto& c : *m.categories())
        for (auto& r : c.files)
            r->checked = 0;
    bar.updateSelectItemNumberAndSize(fixtureModule, label);
    EXPECT_EQ(label.stringValue(), "Zero KB/0 Item Selected");

    // A translation follows the size directly.
    LeftTableViewController::languageBundle = screens::languageFolder("de");
    bar.updateSizeView(fixtureModule, label);
    // The key begins with a space, so the gap seen in the English text comes from the text itself
    // and not from the code that joins the two parts.
    const std::string total = LeftTableViewController::localizedString(" in Total");
    EXPECT_EQ(label.stringValue(), "2 MB" + total);
}

TEST_F(RightBottomViewControllerTest, AModuleWithoutCategoriesTotalsZero) {
    FixtureModule m(std::nullopt);
    bar.updateSizeView(fixtureModule, label);
    EXPECT_EQ(label.stringValue(), "Zero KB in Total");
}

TEST_F(RightBottomViewControllerTest, TheConfirmationAnswersTheCleanButton) {
    answer = alertFirstButtonReturn;
    EXPECT_TRUE(bar.cleanModule(2));
    // Only the first button counts as consent. The two calls name different modules, yet the loop
    // below expects the same wording and buttons from both.
    answer = alertSecondButtonReturn;
    EXPECT_FALSE(bar.cleanModule(9));
    ASSERT_EQ(alerts.size(), 2u);
    for (const auto& a : alerts) {
        EXPECT_EQ(a.message, "Confirmation");
        EXPECT_EQ(a.informative, "Are you sure to delete selected files?");
        EXPECT_EQ(a.buttons, (std::vector<std::string>{"Confirm", "Cancel"}));
    }
}

TEST_F(RightBottomViewControllerTest, CleaningThenCleanDone) {
    Button* rescan = Button::pushButton("Re-Scan");
    Button* clean = Button::pushButton("Clean");
    // Both buttons are locked while files are being deleted, so neither a new scan nor a second
    // clean can be started from them; cleanDone has to unlock both.
    bar.cleaning(*rescan, *clean, label);
    EXPECT_FALSE(rescan->isEnabled());
    EXPECT_FALSE(clean->isEnabled());
    EXPECT_EQ(clean->title(), "Cleanning");
    EXPECT_EQ(label.stringValue(), "Cleanning");
    bar.cleanDone(*rescan, *clean, label);
    EXPECT_TRUE(rescan->isEnabled());
    EXPECT_TRUE(clean->isEnabled());
    EXPECT_EQ(clean->title(), "Clean");
    EXPECT_EQ(label.stringValue(), "Clean Done");
    // pushButton hands out a raw pointer and these buttons were given to no parent, so the test
    // deletes them itself.
    delete rescan;
    delete clean;
}

TEST_F(RightBottomViewControllerTest, OnScreenIsTheLeftListsCurrentRow) {
    Frame frame;
    // Asking for the view loads the screen, and loading is what fills the two links checked next.
    frame.screen->view();
    EXPECT_NE(frame.screen->rightBottomTabSwitchController, nullptr);
    EXPECT_NE(frame.screen->rightTopTabSwitchController, nullptr);
    frame.list->currentRow = 2;
    EXPECT_TRUE(frame.screen->convertView(2));
    EXPECT_TRUE(frame.screen->determineCurrentView(2));
    frame.list->currentRow = 8;
    EXPECT_FALSE(frame.screen->convertView(2));
    EXPECT_FALSE(frame.screen->determineCurrentView(2));
    // Outside the window's tree no module is on screen.
    EXPECT_FALSE(bar.convertView(0));
    EXPECT_FALSE(bar.determineCurrentView(0));
}

TEST_F(RightBottomViewControllerTest, LinksSetBeforeLoadingStay) {
    Frame frame;
    RightBottomTabSwitchController other;
    // The screen's real parent is a different tab controller, so a load that overwrote the link
    // would be noticed.
    frame.screen->rightBottomTabSwitchController = &other;
    frame.screen->view();
    EXPECT_EQ(frame.screen->rightBottomTabSwitchController, &other);
}

TEST_F(RightBottomViewControllerTest, TheDashboardEndLookArrivesThroughTheMainQueue) {
    TextField path;
    path.setStringValue("/Users/mira/Library/Caches");
    path.show();
    Button* scan = Button::pushButton("");
    // The white colour is what matters here: the new title set at the end must take over the old
    // title's attributes.
    scan->setAttributedTitle(AttributedString{"Scanning", Color::white(), std::nullopt, std::nullopt});
    scan->setEnabled(false);
    std::atomic<bool> posted = false;
    DispatchQueue::global().async([&] {
        bar.systemStatusScanDone(path, *scan);
        posted = true;
    });
    // The flag is set after systemStatusScanDone returns, so past this loop the update has been
    // queued and the worker no longer touches the test's locals.
    while (!posted)
        std::this_thread::yield();
    // Still disabled: the call from the worker thread changed no control itself. The change
    // happens when the main queue is drained.
    EXPECT_FALSE(scan->isEnabled());
    MainQueue::drain();
    EXPECT_TRUE(path.isHidden());
    EXPECT_EQ(path.stringValue(), "");
    EXPECT_TRUE(scan->isEnabled());
    EXPECT_EQ(scan->title(), "Re-View");
    ASSERT_TRUE(scan->attributedTitle()) << "the title keeps the button's style";
    EXPECT_EQ(scan->attributedTitle()->foregroundColor, Color::white());
    delete scan;
}

TEST_F(RightBottomViewControllerTest, PruningDropsSmallGroupsAndRenumbersTheRest) {
    // rows gives the number of files in each group, left the numbers expected to remain in order.
    // A group goes when its file count is at or below the threshold.
    struct Case {
        const char* what;
        std::vector<std::size_t> rows;
        std::int64_t threshold;
        std::vector<std::size_t> left;
    };
    // In the first case the threshold is 1, so the groups of 0 and 1 go while 3 and 2 stay and
    // become numbers 0 and 1. With -1 even an empty group stays; comparing -1 as an unsigned
    // number would drop every group instead.
    const Case cases[] = {
        {"duplicates", {0, 3, 1, 2}, 1, {3, 2}},
        {"uninstall keeps one row", {1, 0, 2}, 0, {1, 2}},
        {"everything goes", {1, 0, 1}, 1, {}},
        {"nothing goes", {2, 3}, 1, {2, 3}},
        {"below zero drops nothing", {0, 1}, -1, {0, 1}},
    };
    for (const auto& c : cases) {
        std::vector<Category> categories;
        for (std::size_t n : c.rows) {
            FolderInfo::NodeList files;
            for (std::size_t i = 0; i < n; ++i)
                files.push_back(row(10, 0));
            Category cat = category(0, files, std::to_string(n));
            // A number no remaining group may end up with, so a group that was kept but not
            // renumbered fails the check.
            cat.finder = 99;
            categories.push_back(cat);
        }
        FixtureModule m(categories);
        // Threshold 1 is passed by leaving the argument out, which also pins the default value.
        if (c.threshold == 1)
            bar.updateDeleteAfterCategory(fixtureModule);
        else
            bar.updateDeleteAfterCategory(fixtureModule, c.threshold);
        ASSERT_TRUE(m.categories()) << c.what;
        std::vector<std::size_t> left;
        for (std::size_t i = 0; i < m.categories()->size(); ++i) {
            const Category& kept = (*m.categories())[i];
            left.push_back(kept.files.size());
            EXPECT_EQ(kept.finder, std::optional<std::int64_t>(static_cast<std::int64_t>(i))) << c.what;
        }
        EXPECT_EQ(left, c.left) << c.what;
    }

    // A group whose one row is a folder with many children counts as one row.
    FixtureModule m(std::vector<Category>{category(0, {row(0, 0, {row(1, 0), row(1, 0), row(1, 0)})})});
    // The count is of top rows: one row is at the default threshold of 1, so the group goes
    // despite the three children.
    bar.updateDeleteAfterCategory(fixtureModule);
    EXPECT_TRUE(m.categories()->empty());

    // Without a category list nothing happens.
    FixtureModule none(std::nullopt);
    bar.updateDeleteAfterCategory(fixtureModule);
    EXPECT_FALSE(none.categories());
}
