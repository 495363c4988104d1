// The top screens' base: tick operations on a fixture module (the model, the rows reloaded, the
// two select-all boxes and the same-file variants), the percent label, texts and sort pop-ups.
#include "app/Controller/Right/Top/RightTopViewController.hpp"
#include "app/AppModuleService.hpp"
#include "app/FolderInfo.hpp"
#include "app/Module.hpp"
#include "app/View/DetailCellView.hpp"
#include "app/View/DetailDD.hpp"
#include "app/View/ScanAnimationView.hpp"
#include "platform/appkit/Box.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/ImageView.hpp"
#include "platform/appkit/OutlineView.hpp"
#include "platform/appkit/PopUpButton.hpp"
#include "platform/appkit/TableView.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "tests/app/View/ScreensSupport.hpp"

#include <QApplication>

#include <optional>

namespace {

// The Clutter entry of the live table, given fixture categories for one test and put back after.
constexpr std::int64_t fixtureModule = 3;

// Replaces the entry's categories in the shared table while a test runs and restores them on
// destruction. The screen under test finds its model through that table, so the fixture must
// outlive the calls made on the screen.
class FixtureModule {
public:
    // Saves a copy before the body overwrites the entry; the initializer always runs first.
    explicit FixtureModule(std::vector<Category> categories)
        : saved_(AppModuleService::appModules()[fixtureModule].categories) {
        AppModuleService::appModules()[fixtureModule].categories = std::move(categories);
    }
    ~FixtureModule() { AppModuleService::appModules()[fixtureModule].categories = saved_; }
    // Returns the category in the live table, so a test reads what the screen wrote. Neither the
    // list nor the index is checked.
    Category& operator[](std::size_t i) {
        return (*AppModuleService::appModules()[fixtureModule].categories)[i];
    }

private:
    std::optional<std::vector<Category>> saved_;
};

// The index also forms the name and, when no path is given, the path: node(3, 0) is "f3" at
// /Users/mira/f3. Two nodes with the same index and no path therefore stand for the same file.
std::shared_ptr<FolderInfo> node(std::int64_t findex, std::int64_t checked,
                                 FolderInfo::NodeList children = {}, const std::string& path = "") {
    const std::string p = path.empty() ? "/Users/mira/f" + std::to_string(findex) : path;
    // Asking whether children is empty next to moving it is fine here: std::move is only a cast,
    // and the list is taken over when the object is constructed, after all arguments have been
    // evaluated.
    return std::make_shared<FolderInfo>(
        findex, "f" + std::to_string(findex), ImageHandle(), 1000, ColorState::white(), !children.empty(),
        Date::distantPast(), URL::fileURLWithPath(p, false), false, std::move(children), false, checked);
}

// The state is not worked out from the files, so a test that starts from ticked rows has to pass
// the fitting value itself.
Category category(FolderInfo::NodeList files, std::int64_t state = 0) {
    Category c;
    c.title = "c";
    c.files = std::move(files);
    c.state = state;
    return c;
}

// An outline over a category's files, as a detail screen holds it.
struct Outline {
    OutlineView view;
    DetailDD dd{{}};
    // The cell layout and the data are in place before the view is reloaded. The view is given the
    // address of dd, so an Outline must stay where it was built.
    explicit Outline(const FolderInfo::NodeList& files) {
        view.registerLayout(DetailDD::cellViewName, [] { return DetailCellView::fromLayout(); });
        view.resize(600, 2000);
        dd.reloadData(files);
        view.setOutlineDataSource(&dd);
        view.setOutlineDelegate(&dd);
        view.reloadData();
    }
    // Row numbers shift as items are expanded, so look them up for each call. A child has a row
    // only while its parent is expanded.
    std::int64_t rowOf(const std::shared_ptr<FolderInfo>& n) { return view.row(OutlineItem::of(n)); }
};

// A category table with a row per category.
struct Rows : TableViewDataSource {
    std::int64_t count;
    explicit Rows(std::int64_t n) : count(n) {}
    std::int64_t numberOfRows(TableView&) override { return count; }
};

// rows is declared before view and so destroyed after it: the view holds a pointer to its data
// source.
struct CategoryTable {
    Rows rows;
    TableView view;
    explicit CategoryTable(std::int64_t n) : rows(n) {
        view.setDataSource(&rows);
        view.reloadData();
    }
};

// Keeps a single button alive: each call deletes the one before, so a reference from an earlier
// call must not be used after the next. Mixed is allowed before the state is set, so that
// StateMixed can be used as a starting value.
Button& box(std::int64_t state) {
    static Button* b = nullptr;
    delete b;
    b = Button::checkbox("");
    b->setAllowsMixedState(true);
    b->setState(state);
    return *b;
}

} // namespace

class RightTopViewControllerTest : public screens::ScreenTest, private screens::BuiltBundleFirst {
protected:
    RightTopViewController screen;
};

TEST_F(RightTopViewControllerTest, ACategoryBoxTicksEverythingBelowAndSelectsItsRowAlone) {
    FixtureModule m({category({node(0, 0, {node(0, 0), node(1, 1)}), node(1, 0)}, -1), category({}, 0)});
    CategoryTable categories(2);
    TableView& table = categories.view;
    // The other row is selected beforehand, so the check at the end shows that the selection is
    // replaced and not extended.
    table.selectRowIndexes({1}, false);
    // A mixed box counts as a request to tick: the box itself turns on, and so do the category,
    // its files and their children.
    Button& cb = box(StateMixed);
    screen.cateUpdateState(cb, fixtureModule, table, 0);
    EXPECT_EQ(cb.state(), StateOn);
    EXPECT_EQ(m[0].state, 1);
    for (const auto& f : m[0].files) {
        EXPECT_EQ(f->checked, 1);
        for (const auto& c : f->children)
            EXPECT_EQ(c->checked, 1);
    }
    EXPECT_EQ(table.selectedRowIndexes(), IndexSet{0});

    // A category without files stays off whatever its box shows.
    Button& empty = box(StateOn);
    // The box says on, but there is no file to carry a tick, so the category's state stays 0.
    screen.cateUpdateState(empty, fixtureModule, table, 1);
    EXPECT_EQ(m[1].state, 0);
}

TEST_F(RightTopViewControllerTest, RowBoxesWriteTheModelAndKeepParentsConsistent) {
    // Three shapes of file: two children, one child and none. Each takes another path through the
    // update of parents.
    auto a = node(0, 1, {node(0, 1), node(1, 1)});
    auto b = node(1, 1, {node(0, 1)});
    auto c = node(2, 0);
    FixtureModule m({category({a, b, c}, -1)});
    Outline o(m[0].files);
    // Both files are expanded because the test clicks on their children, which need rows of their
    // own.
    o.view.expandItem(OutlineItem::of(a));
    o.view.expandItem(OutlineItem::of(b));

    // Clearing one of two children: the file and the category turn mixed; ticking it again: on.
    screen.detailUpdateState(box(StateOff), fixtureModule, o.view, o.rowOf(a->children[0]), 0);
    // One child off and one on make the file -1, and a file at -1 makes the category -1 in turn.
    EXPECT_EQ(a->children[0]->checked, 0);
    EXPECT_EQ(a->checked, -1);
    EXPECT_EQ(m[0].state, -1);
    screen.detailUpdateState(box(StateOn), fixtureModule, o.view, o.rowOf(a->children[0]), 0);
    EXPECT_EQ(a->checked, 1);

    // Clearing the only child clears its file.
    screen.detailUpdateState(box(StateOff), fixtureModule, o.view, o.rowOf(b->children[0]), 0);
    // With a single child there is nothing left to mix, so the file goes straight from 1 to 0.
    EXPECT_EQ(b->checked, 0);

    // A file with children gives them its state; a file without takes the state alone.
    screen.detailUpdateState(box(StateOn), fixtureModule, o.view, o.rowOf(b), 0);
    EXPECT_EQ(b->checked, 1);
    EXPECT_EQ(b->children[0]->checked, 1);
    // A mixed box is taken as on here as well, so the file gets 1 and not -1. It was the last one
    // off, which brings the category to 1.
    screen.detailUpdateState(box(StateMixed), fixtureModule, o.view, o.rowOf(c), 0);
    EXPECT_EQ(c->checked, 1);
    EXPECT_EQ(m[0].state, 1);
}

TEST_F(RightTopViewControllerTest, SelectAllReachesEveryTopLevelItemWithItemsExpanded) {
    // Three files, the first two expanded with three children each: nine rows, of which the
    // first three would be the only ones a count of the category's files reaches.
    FolderInfo::NodeList files;
    for (int i = 0; i < 3; ++i)
        files.push_back(node(i, 1, {node(0, 1), node(1, 1), node(2, 1)}));
    FixtureModule m({category(files, 1)});
    Outline o(m[0].files);
    o.view.expandItem(OutlineItem::of(files[0]));
    o.view.expandItem(OutlineItem::of(files[1]));
    // Three files plus two times three children. The third file stays collapsed, so its children
    // have no rows and can be reached only through their parent.
    ASSERT_EQ(o.view.numberOfRows(), 9);

    Button& cb = box(StateOff);
    screen.selectAllDetail(cb, fixtureModule, 0, o.view);
    for (const auto& f : files) {
        EXPECT_EQ(f->checked, 0) << f->findex;
        for (const auto& child : f->children)
            EXPECT_EQ(child->checked, 0);
    }
    EXPECT_EQ(m[0].state, 0);
    // The title offers the next step: with the box off, a click would select everything.
    EXPECT_EQ(cb.title(), "Select All");

    // This call deletes the button cb refers to, so cb must not be used from here on.
    screen.selectAllDetail(box(StateOn), fixtureModule, 0, o.view);
    EXPECT_EQ(m[0].state, 1);
}

TEST_F(RightTopViewControllerTest, SelectAllOverASearchChangesOnlyTheRowsShown) {
    FolderInfo::NodeList files;
    for (int i = 0; i < 10; ++i)
        files.push_back(node(i, 0));
    // Three of the ten files share the searched name; the other seven keep names made from their
    // index.
    files[2]->name = files[5]->name = files[7]->name = "report";
    FixtureModule m({category(files)});
    Outline o(m[0].files);
    // The search narrows the data source, and the reload that follows brings the view's rows down
    // to the matching files. Select-all goes by those rows.
    o.dd.searchFiles("report");
    o.view.reloadData();
    Button& cb = box(StateOn);
    screen.selectAllDetail(cb, fixtureModule, 0, o.view);
    for (const auto& f : files)
        EXPECT_EQ(f->checked, f->name == "report" ? 1 : 0) << f->findex;
    // Three of ten files ticked make the category mixed, while the title follows the box, which is
    // on.
    EXPECT_EQ(m[0].state, -1);
    EXPECT_EQ(cb.title(), "Deselect All");
}

TEST_F(RightTopViewControllerTest, SelectAllCategoriesTicksEachAndEndsOnTheLastRow) {
    FixtureModule m({category({node(0, 0)}), category({node(0, 0)}), category({node(0, 1)})});
    CategoryTable categories(3);
    TableView& table = categories.view;
    Button& cb = box(StateOn);
    screen.selectAllCategory(cb, fixtureModule, 0, table);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(m[i].state, 1);
    // Each category is ticked the way a click on its own box would do it, selection included, so
    // the last row is the one left selected.
    EXPECT_EQ(table.selectedRowIndexes(), IndexSet{2});
}

TEST_F(RightTopViewControllerTest, SameFileTicksReachTheOtherCategoriesBeforeOneReload) {
    const std::string shared = "/Users/mira/Movies/big.mov";
    auto clicked = node(0, 0, {}, shared);
    auto twinA = node(1, 0, {}, shared);
    auto twinB = node(0, 0, {}, shared);
    auto ownTwin = node(1, 0, {}, shared);
    auto childTwin = node(0, 0, {}, shared);
    // Copies of one path in four places: twice in the clicked category, once at the top of each
    // other category, and once as a child. Only the two top-level copies in the other categories
    // may follow the click.
    FixtureModule m({category({clicked, ownTwin}), category({node(0, 0), twinA}),
                     category({twinB, node(1, 0, {childTwin})})});
    Outline o(m[0].files);

    std::vector<std::string> order;
    // The callback notes the ticks of both twins at the moment it runs. "reload 11" thus means
    // that both were written before the reload.
    screen.detailSameFileUpdateState(box(StateOn), fixtureModule, o.view, o.rowOf(clicked), 0, [&] {
        order.push_back("reload " + std::to_string(twinA->checked) + std::to_string(twinB->checked));
    });
    // The clicked row changes at once; the other categories follow when the main queue runs.
    EXPECT_EQ(clicked->checked, 1);
    ASSERT_TRUE(MainQueue::drainUntil([&] { return !order.empty(); }));
    // Runs whatever is still queued, so a second reload would appear in the list and fail the
    // comparison.
    MainQueue::drain();
    EXPECT_EQ(order, std::vector<std::string>{"reload 11"});
    // One ticked file beside an unticked one makes each of the two categories mixed.
    EXPECT_EQ(m[1].state, -1);
    EXPECT_EQ(m[2].state, -1);
    // Its own category's second copy and a child elsewhere are not touched.
    EXPECT_EQ(ownTwin->checked, 0);
    EXPECT_EQ(childTwin->checked, 0);
}

TEST_F(RightTopViewControllerTest, ASameFileUpdateSkipsARowThatWasReplacedMeanwhile) {
    const std::string shared = "/Users/mira/Movies/big.mov";
    auto clicked = node(0, 0, {}, shared);
    auto twin = node(0, 0, {}, shared);
    FixtureModule m({category({clicked}), category({twin})});
    Outline o(m[0].files);

    bool reloaded = false;
    screen.detailSameFileUpdateState(box(StateOn), fixtureModule, o.view, o.rowOf(clicked), 0,
                                     [&] { reloaded = true; });
    // A new scan replaces the second category's rows before the update reaches the main queue.
    auto other = node(0, 0, {}, "/Users/mira/Documents/keep.txt");
    // The new file takes position 0, where the twin was. An update that trusted the remembered
    // position would tick a file the user never chose.
    m[1].files = {other};
    // Waits for the callback, so the checks below run after the update had its chance to write.
    ASSERT_TRUE(MainQueue::drainUntil([&] { return reloaded; }));
    EXPECT_EQ(other->checked, 0);
    EXPECT_EQ(m[1].state, 0);
}

TEST_F(RightTopViewControllerTest, ThePercentLabelShowsTheShareOfTheScanDone) {
    // The text is percent divided by scale, rounded: 2.5 of 4 is 62.5 and shows 63%. Rounding must
    // not announce the end early, so 3.99 of 4, which is 99.75, stays at 99%. Values past the
    // scale stop at 100%, negative ones at 0%, and a scale of 0 gives 0% instead of a division by
    // zero.
    struct Case {
        float percent;
        float scale;
        const char* text;
    };
    const Case cases[] = {
        {0.37f, 1, "37%"}, {0, 1, "0%"},        {1.0f, 1, "100%"},  {2.5f, 4, "63%"},
        {3.99f, 4, "99%"}, {4.0f, 4, "100%"},   {12.0f, 4, "100%"}, {0.1f * 7, 0.7f, "100%"},
        {-1, 1, "0%"},     {0.9949f, 1, "99%"}, {0.5f, 0, "0%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RightTopViewController::percentText(c.percent, c.scale), c.text)
            << c.percent << "/" << c.scale;

    // Seven categories of the Junk File scan, each adding up to 1 in float steps of a third.
    float sum = 0;
    // 21 additions of a rounded third may miss 7 by a tiny error. The finished scan must still
    // read 100%, despite the rule that holds values just short of the end at 99%.
    for (int category = 0; category < 7; ++category)
        for (int step = 0; step < 3; ++step)
            sum += 1.0f / 3;
    EXPECT_EQ(RightTopViewController::percentText(sum, 7), "100%");

    TextField label;
    screen.percentScale = 4;
    // The label takes its scale from percentScale, so 2 of 4 gives 50%.
    screen.percentChangeInScan(2, label, 2);
    EXPECT_EQ(label.stringValue(), "50%");
    EXPECT_EQ(label.effectiveParagraphStyle().alignment, TextAlignment::center);
}

TEST_F(RightTopViewControllerTest, OverviewTextsComeFromTheModuleNamed) {
    TextField title, desc;
    ImageView image;
    screen.updateWillApperaView(title, desc, image, "Clutter");
    const Module& clutter = AppModuleService::appModules()[3];
    EXPECT_EQ(title.stringValue(), clutter.title);
    EXPECT_EQ(desc.stringValue(), clutter.description);
    ASSERT_TRUE(image.image());
    // The picture is compared by name, which comes from the same module entry as the texts.
    EXPECT_EQ(image.image()->name(), clutter.image);

    // A screen name is not a module name: System Status shows.
    screen.updateWillApperaView(title, desc, image, "Clutter Overview");
    // An unknown name falls back to entry 0 instead of failing.
    EXPECT_EQ(title.stringValue(), AppModuleService::appModules()[0].title);

    // In another language the texts are translated.
    LeftTableViewController::languageBundle = screens::languageFolder("de");
    screen.updateWillApperaView(title, desc, image, "Clutter");
    EXPECT_NE(title.stringValue(), clutter.title);

    // The variant used during a scan leaves the image view without a picture.
    screen.updateWillApperaViewInScanning(title, desc, image, "Clutter");
    EXPECT_FALSE(image.image());
}

TEST_F(RightTopViewControllerTest, TheRingTakesThePicturesPlaceWhileScanning) {
    ScanAnimationView ring;
    ring.setWantsLayer(true);
    ImageView image;
    ring.resize(146, 146);
    image.show();
    screen.viewChangeInScan(ring, image);
    EXPECT_TRUE(image.isHidden());
    EXPECT_FALSE(ring.isHidden());
    // Exactly one sublayer is added when the scan starts. It has to be gone when the scan is done,
    // or another scan would stack a second one on top.
    EXPECT_EQ(ring.sublayers().size(), 1u);
    screen.viewChangeInScanDone(ring, image);
    EXPECT_FALSE(image.isHidden());
    EXPECT_TRUE(ring.isHidden());
    EXPECT_TRUE(ring.sublayers().empty());
}

TEST_F(RightTopViewControllerTest, SortPopUpsCheckOneKeyAndOneDirection) {
    // Notes the requested order instead of sorting, so the test sees which key and direction the
    // screen put together.
    struct Recorder : DetailDD {
        std::vector<std::string> calls;
        Recorder() : DetailDD({}) {}
        void sort(const std::string& direction, const std::string& by) override {
            calls.push_back(direction + " " + by);
        }
    };
    PopUpButton pub;
    // The second argument is a tag, not the position: 1 to 3 mark the keys, 5 and 6 the
    // directions. selectItem and itemArray go by position, so Descending is item 4 with tag 6.
    pub.addItem("Name", 1);
    pub.addItem("Size", 2);
    pub.addItem("Date", 3);
    pub.addItem("Ascending", 5);
    pub.addItem("Descending", 6);
    pub.itemArray()[1].state = 1; // Size
    pub.itemArray()[3].state = 1; // Ascending
    OutlineView outline;
    Recorder dd;

    // Choosing a direction moves the check within the directions only. Size stays checked and
    // supplies the key, which gives "descending size".
    pub.selectItem(4); // Descending
    screen.sort(pub, outline, &dd);
    EXPECT_EQ(dd.calls, std::vector<std::string>{"descending size"});
    std::vector<std::int64_t> states;
    for (const auto& item : pub.itemArray())
        states.push_back(item.state);
    EXPECT_EQ(states, (std::vector<std::int64_t>{0, 1, 0, 0, 1}));

    dd.calls.clear();
    // The reverse case: choosing a key keeps the direction picked before, so Descending stays
    // checked.
    pub.selectItem(2); // Date
    screen.sort(pub, outline, &dd);
    EXPECT_EQ(dd.calls, std::vector<std::string>{"descending date"});
    states.clear();
    for (const auto& item : pub.itemArray())
        states.push_back(item.state);
    EXPECT_EQ(states, (std::vector<std::int64_t>{0, 0, 1, 0, 1}));

    // Without a data source only the checks change.
    pub.selectItem(0);
    // With no data source there is nothing to sort, but the pop-up must still show the choice.
    screen.sort(pub, outline, nullptr);
    EXPECT_EQ(pub.itemArray()[0].state, 1);
}

TEST_F(RightTopViewControllerTest, PathsLinesAndSelectAllTitles) {
    struct Case {
        const char* url;
        const char* path;
    };
    // Escapes are decoded once: %20 becomes a space and %25 a percent sign. A broken escape such
    // as %G1 gives an empty string, and a plain path passes through unchanged.
    const Case cases[] = {{"file:///Users/me/My%20Files/a%25b", "/Users/me/My Files/a%b"},
                          {"file:///x%G1", ""},
                          {"/tmp/a", "/tmp/a"}};
    for (const auto& c : cases)
        EXPECT_EQ(screen.handleString(c.url), c.path) << c.url;

    Box top, bottom, left, right;
    top.resize(300, 10);
    bottom.resize(280, 10);
    left.resize(10, 200);
    right.resize(10, 180);
    // Each line becomes 0.1 thick and keeps its own length, so the lengths differ on purpose: a
    // value copied from the wrong box would show.
    screen.setHorizontal(top, bottom, left, right);
    EXPECT_EQ(top.boundsSize(), (Size{300, 0.1}));
    EXPECT_EQ(bottom.boundsSize(), (Size{280, 0.1}));
    EXPECT_EQ(left.boundsSize(), (Size{0.1, 200}));
    EXPECT_EQ(right.boundsSize(), (Size{0.1, 180}));
    EXPECT_EQ(top.boxType, BoxType::custom);

    // Only a box that is fully on offers to deselect; a mixed one still offers to select the rest.
    Button& cb = box(StateMixed);
    screen.updateSelectName(cb);
    EXPECT_EQ(cb.title(), "Select All");
    cb.setState(StateOn);
    screen.updateSelectName(cb);
    EXPECT_EQ(cb.title(), "Deselect All");
}

TEST_F(RightTopViewControllerTest, ShowPopupOffersOneButton) {
    screen.showPopup("Done", "All gone");
    // Asserted before the entry is read, since alerts[0] needs at least one recorded alert.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Done");
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
}
