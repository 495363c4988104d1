// The module detail template on its own, over a fixture module: which parts a module's Parts
// make, the list that search and sort act on, and a chosen category that a smaller table no
// longer has.

#include "app/Controller/Right/Top/ModuleTopDetailController.hpp"
#include "app/AppModuleService.hpp"
#include "app/FolderInfo.hpp"
#include "app/View/CategoryDD.hpp"
#include "app/View/DetailDD.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Box.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/OutlineView.hpp"
#include "platform/appkit/PopUpButton.hpp"
#include "platform/appkit/SearchField.hpp"
#include "platform/appkit/TableView.hpp"
#include "tests/app/View/ScreensSupport.hpp"

#include <QApplication>
#include <QKeyEvent>

#include <optional>

namespace {

// The Clutter entry of the live table, given fixture categories for one test and put back after.
const std::string fixtureName = "Clutter";
// Index of the entry that fixtureName names. The screens are built by that name while the tests
// write through this index, so the two must stay on the same module or the screens would not show
// the fixture.
constexpr std::int64_t fixtureModule = 3;

// Builds a row in memory only; no file is made at its path. Every row gets the same distant date,
// so only name and size can tell the rows of a category apart in a sort.
std::shared_ptr<FolderInfo> file(std::int64_t findex, const std::string& name, std::int64_t size) {
    return std::make_shared<FolderInfo>(
        findex, name, ImageHandle(), size, ColorState::white(), false, Date::distantPast(),
        URL::fileURLWithPath("/Users/mira/" + name, false), false, FolderInfo::NodeList{}, false, 0);
}

// Sets just the title and the files. The category's own size is not summed from them, so a test
// that sorts categories by size has to fill it in.
Category category(const std::string& title, FolderInfo::NodeList files) {
    Category c;
    c.title = title;
    c.files = std::move(files);
    return c;
}

// Swaps the categories of one live module for the fixture around each test. That table is shared
// by the whole process, so a test may edit it freely, but only between SetUp and TearDown.
class ModuleTopDetailControllerTest : public screens::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Taken as a copy before the next statement overwrites the entry; in the other order
        // TearDown would put the fixture back instead of the real categories.
        saved = AppModuleService::appModules()[fixtureModule].categories;
        // The order is unsorted on purpose: sizes 300, 100, 200 are neither rising nor falling,
        // and neither are the titles. The categories hold 3, 1 and 2 files, so the detail list's
        // row count tells which one is showing.
        AppModuleService::appModules()[fixtureModule].categories = std::vector<Category>{
            category("Mail Downloads", {file(0, "b.pdf", 300), file(1, "a.zip", 100), file(2, "c.txt", 200)}),
            category("Trash Leftovers", {file(0, "x.log", 10)}),
            category("Mail Caches", {file(0, "m.db", 20), file(1, "n.db", 30)}),
        };
    }
    void TearDown() override {
        AppModuleService::appModules()[fixtureModule].categories = saved;
        ScreenTest::TearDown();
    }

    // Makes a screen over the fixture, gives it a real size, lets it appear and runs the pending
    // events, so the tests read a settled screen. The caller owns the screen and may hold several
    // at once over the same table.
    std::unique_ptr<ModuleTopDetailController> shown(ModuleTopDetailController::Parts parts) {
        auto screen = std::make_unique<ModuleTopDetailController>(fixtureName, parts);
        screen->view()->resize(900, 500);
        screen->viewWillAppear();
        QApplication::processEvents();
        return screen;
    }

    // Keeps the optional itself, so a module that had no categories at all goes back to having
    // none rather than an empty list.
    std::optional<std::vector<Category>> saved;
};

} // namespace

TEST_F(ModuleTopDetailControllerTest, PartsDecideWhatTheScreenMakes) {
    using Parts = ModuleTopDetailController::Parts;
    struct Case {
        const char* what;
        Parts parts;
        bool sort, search, lines;
    };
    // Parts is filled by position: sort, search, lines, then the list they act on. So {true,
    // false, true, ...} leaves out the search field alone.
    const Case cases[] = {
        {"every part", Parts{}, true, true, true},
        {"the lists alone", Parts::listsOnly(), false, false, false},
        {"no search", Parts{true, false, true, Parts::List::outline}, true, false, true},
        {"no lines", Parts{true, true, false, Parts::List::categories}, true, true, false},
    };
    for (const Case& c : cases) {
        auto screen = shown(c.parts);
        EXPECT_EQ(bool(screen->sortBtn), c.sort) << c.what;
        EXPECT_EQ(bool(screen->searchField), c.search) << c.what;
        for (Box* line : {screen->topHorizontalLine.data(), screen->bottomHorizontalLine.data(),
                          screen->leftHorizontalLine.data(), screen->rightHorizontalLine.data()})
            EXPECT_EQ(line != nullptr, c.lines) << c.what;
        // Whatever the parts, both lists show the module and its first category.
        EXPECT_EQ(screen->categoryTableView->numberOfRows(), 3) << c.what;
        // These three rows are the files of the first category; that the module also has three
        // categories is a coincidence of the fixture.
        EXPECT_EQ(screen->detailOutlineView->numberOfRows(), 3) << c.what;
        EXPECT_EQ(screen->converName, "Clutter Detail");
    }
}

TEST_F(ModuleTopDetailControllerTest, SearchAndSortActOnTheListThePartsName) {
    using Parts = ModuleTopDetailController::Parts;
    auto outline = shown(Parts{});
    // Only "a.zip" matches, which also shows that case is ignored. The category list beside it
    // must keep its three rows.
    outline->searchField->typeText("ZIP");
    EXPECT_EQ(outline->detailOutlineView->numberOfRows(), 1);
    EXPECT_EQ(outline->categoryTableView->numberOfRows(), 3);
    outline->searchField->typeText("");
    auto& items = outline->sortBtn->itemArray();
    // Checked before items are chosen by position. The outline's menu has five items and the
    // category list's four, without a date, so Descending is item 4 here but item 3 there.
    ASSERT_EQ(items.size(), 5u);
    outline->sortBtn->chooseItem(1); // Size, ascending already checked
    std::vector<std::int64_t> sizes;
    for (const auto& f : outline->detailDD->filterFiles)
        sizes.push_back(f->size);
    EXPECT_EQ(sizes, (std::vector<std::int64_t>{100, 200, 300}));

    auto categories = shown(Parts{true, true, true, Parts::List::categories});
    categories->searchField->typeText("mail");
    EXPECT_EQ(categories->categoryTableView->numberOfRows(), 2);
    // The search narrows the category list only; the detail list still shows the three files of
    // "Mail Downloads".
    EXPECT_EQ(categories->detailOutlineView->numberOfRows(), 3);
    categories->searchField->typeText("");
    categories->sortBtn->chooseItem(0); // Name, ascending already checked
    categories->sortBtn->chooseItem(3); // Descending
    std::vector<std::string> titles;
    for (const Category& c : categories->categoryDD->filterFiles)
        titles.push_back(c.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Trash Leftovers", "Mail Downloads", "Mail Caches"}));
}

// The closed pop-up names the order the list is in: key and direction; a search and its clearing
// keep that order.
TEST_F(ModuleTopDetailControllerTest, TheSortPopUpShowsKeyAndDirectionAndASearchKeepsTheOrder) {
    auto screen = shown(ModuleTopDetailController::Parts{});
    EXPECT_EQ(screen->sortBtn->title(), "Sort");
    struct Step {
        std::int64_t item;
        const char* title;
    };
    // The steps run on one screen and build on each other: a new key keeps the direction and a new
    // direction keeps the key. Date picked after "Size ↓" therefore reads "Date ↓". The last step
    // leaves "Size ↓", which the checks below start from.
    const Step steps[] = {{1, "Size ↑"}, {4, "Size ↓"}, {2, "Date ↓"},
                          {3, "Date ↑"}, {1, "Size ↑"}, {4, "Size ↓"}};
    for (const auto& s : steps) {
        screen->sortBtn->chooseItem(s.item);
        EXPECT_EQ(screen->sortBtn->title(), s.title);
    }
    auto sizes = [&] {
        std::vector<std::int64_t> out;
        for (const auto& f : screen->detailDD->filterFiles)
            out.push_back(f->size);
        return out;
    };
    EXPECT_EQ(sizes(), (std::vector<std::int64_t>{300, 200, 100}));
    screen->searchField->typeText("ZIP");
    screen->searchField->typeText("");
    // A list put back in module order would read 300, 100, 200, so the second figure shows whether
    // the sort survived the search.
    EXPECT_EQ(sizes(), (std::vector<std::int64_t>{300, 200, 100}));
    EXPECT_EQ(screen->sortBtn->title(), "Size ↓");

    // In another language the words are its own.
    LeftTableViewController::languageBundle = screens::languageFolder("de");
    screen->viewWillAppear();
    EXPECT_EQ(screen->sortBtn->title(), UIUtil::localizedString("Size") + " ↓");
}

// Before a key is picked the lists are in the module's order, and the pop-up names no key; a
// direction alone sorts nothing. Every item a pop-up offers sorts its list: the category list
// offers no date.
TEST_F(ModuleTopDetailControllerTest, ThePopUpNamesTheOrderOnScreenAndOffersOnlyKeysThatSort) {
    using Parts = ModuleTopDetailController::Parts;
    auto outline = shown(Parts{});
    auto sizes = [&] {
        std::vector<std::int64_t> out;
        for (const auto& f : outline->detailDD->filterFiles)
            out.push_back(f->size);
        return out;
    };
    const std::vector<std::int64_t> moduleOrder = sizes();
    ASSERT_NE(moduleOrder, (std::vector<std::int64_t>{100, 200, 300})) << "the fixture is not sorted";
    EXPECT_EQ(outline->sortBtn->title(), "Sort");
    for (const auto& item : outline->sortBtn->itemArray())
        if (item.tag <= 4) {
            EXPECT_EQ(item.state, StateOff) << item.title;
        }
    outline->sortBtn->chooseItem(4); // Descending, no key yet
    EXPECT_EQ(sizes(), moduleOrder);
    EXPECT_EQ(outline->sortBtn->title(), "Sort");

    auto& cates = *AppModuleService::appModules()[fixtureModule].categories;
    // The sums of each category's files: 300 + 100 + 200 = 600, 10, and 20 + 30 = 50. They are set
    // before the second screen is made, so that it has sizes to sort by.
    for (auto [at, size] : {std::pair{0, 600}, {1, 10}, {2, 50}})
        cates[static_cast<std::size_t>(at)].size = size;
    auto categories = shown(Parts{true, true, true, Parts::List::categories});
    std::vector<std::string> offered;
    for (const auto& item : categories->sortBtn->itemArray())
        offered.push_back(item.title);
    EXPECT_EQ(offered, (std::vector<std::string>{"Name", "Size", "Ascending", "Descending"}));
    auto titles = [&] {
        std::vector<std::string> out;
        for (const Category& c : categories->categoryDD->filterFiles)
            out.push_back(c.title);
        return out;
    };
    const std::vector<std::string> before = titles();
    // Each key the pop-up offers changes the order it names.
    for (std::int64_t at = 0; at < 2; ++at) {
        categories->sortBtn->chooseItem(at);
        categories->sortBtn->chooseItem(3);
        // The module order is Downloads, Trash, Caches. Descending by name gives Trash, Downloads,
        // Caches, and by size Downloads, Caches, Trash (600, 50, 10), so a key that sorted nothing
        // would be noticed.
        EXPECT_NE(titles(), before) << offered[static_cast<std::size_t>(at)];
        EXPECT_EQ(categories->sortBtn->title(), offered[static_cast<std::size_t>(at)] + " ↓");
        // Back to ascending, so the next key starts from the same direction as the first.
        categories->sortBtn->chooseItem(2);
    }
}

// The space bar ticks and unticks the selected row of either list, as a click on its box does.
TEST_F(ModuleTopDetailControllerTest, TheSpaceBarTicksTheSelectedRow) {
    auto screen = shown(ModuleTopDetailController::Parts{});
    // Sends the key straight to the list, so the test does not depend on which widget has the
    // focus. sendEvent delivers before it returns and takes no ownership, so the event can live on
    // the stack.
    auto space = [](QWidget* list) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
        QApplication::sendEvent(list, &press);
        QApplication::processEvents();
    };
    // Each call copies the live table afresh, so states are read as they are at that moment; the
    // files in the copy are still the shared ones.
    auto categories = [] { return *AppModuleService::appModules()[fixtureModule].categories; };
    screen->categoryTableView->userSelectRow(2);
    space(screen->categoryTableView);
    EXPECT_EQ(categories()[2].state, 1);
    EXPECT_EQ(categories()[0].state, 0) << "only the selected row";
    // Held in a variable because looping over categories()[2].files directly would leave the loop
    // reading a temporary vector already destroyed.
    const std::vector<Category> ticked = categories();
    for (const auto& f : ticked[2].files)
        EXPECT_EQ(f->checked, 1) << "the rows of the category follow";
    space(screen->categoryTableView);
    EXPECT_EQ(categories()[2].state, 0);

    // The category is chosen first, since it decides which files the detail list holds when its
    // row 1 is selected.
    screen->categoryTableView->userSelectRow(0);
    screen->detailOutlineView->userSelectRow(1);
    space(screen->detailOutlineView);
    int rows = 0;
    const std::vector<Category> after = categories();
    for (const auto& f : after[0].files)
        rows += f->checked == 1;
    EXPECT_EQ(rows, 1);
    // A category's state is 0 with no row ticked, 1 with all ticked and -1 in between.
    EXPECT_EQ(categories()[0].state, -1) << "one of three rows ticked";
}

TEST_F(ModuleTopDetailControllerTest, AChosenCategoryTheTableNoLongerHasFallsBackToTheFirst) {
    auto screen = shown(ModuleTopDetailController::Parts{});
    screen->categoryTableView->userSelectRow(2);
    // Both checks make sure the screen really stands on the third category, with its two files,
    // before the table shrinks.
    ASSERT_EQ(screen->categoryRow, 2);
    ASSERT_EQ(screen->detailOutlineView->numberOfRows(), 2);
    // A clean dropped the emptied categories.
    AppModuleService::appModules()[fixtureModule].categories->resize(1);
    // Row 2 now lies past the end of a table of one, so the reload has to move the choice to row 0
    // and refill the detail list with that category's three files.
    screen->reloadData();
    EXPECT_EQ(screen->categoryRow, 0);
    EXPECT_EQ(screen->detailOutlineView->numberOfRows(), 3);
}
