/*
 * Exercises the data source and delegate behind the item outline, mostly by calling its methods
 * directly with small node trees. A source holds the full list in files and derives the shown
 * list, filterFiles, from it by search text and sort order, both of which outlast a reload. Cells
 * are then filled from single nodes and compared with the theme. The last test connects source and
 * outline to check rows, expansion and when a changed tick becomes visible.
 */
#include "app/View/DetailDD.hpp"
#include "app/UIInfo.hpp"
#include "app/View/CustomHighlineRowView.hpp"
#include "app/View/DetailCellView.hpp"
#include "tests/app/View/ScreensSupport.hpp"

#include "tests/support/TempRoot.hpp"
#include <QLayout>

#include <QApplication>

#include <cmath>

namespace {

// Builds a node whose expandable flag follows from its children. Reading children.empty() beside
// std::move(children) works because the move is only a cast here: the list is taken inside
// make_shared, after all arguments are evaluated.
std::shared_ptr<FolderInfo> node(std::string name, std::int64_t size, double date = 0, std::string path = "",
                                 FolderInfo::NodeList children = {}, std::int64_t checked = 0) {
    // Must run before name is moved into the node below, as the default path is built from it.
    if (path.empty()) path = "/Users/a/Library/Caches/" + name;
    return std::make_shared<FolderInfo>(0, std::move(name), ImageHandle::named("NSFolder"), size,
                                        ColorState::white(), !children.empty(), Date(date),
                                        URL::fileURLWithPath(path, false), false, std::move(children), false,
                                        checked, std::string());
}

std::vector<std::string> names(const std::vector<std::shared_ptr<FolderInfo>>& list) {
    std::vector<std::string> out;
    for (const auto& n : list)
        out.push_back(n->name);
    return out;
}

class DetailDDTest : public screens::ScreenTest {
protected:
    OutlineView outline;
    void SetUp() override {
        ScreenTest::SetUp();
        // Cells are looked up by this name, so the layout has to be registered before a test asks
        // the source for one.
        outline.registerLayout(DetailDD::cellViewName, [] { return DetailCellView::fromLayout(); });
        outline.resize(800, 300);
    }
    // Asks the delegate for a cell without going through the outline's own rows. The result is
    // null when the source returns nothing or another view type, so callers assert it before use.
    DetailCellView* cellFor(DetailDD& dd, const std::shared_ptr<FolderInfo>& n) {
        return dynamic_cast<DetailCellView*>(
            dd.outlineView(outline, outline.tableColumn(), OutlineItem::of(n)));
    }
};

} // namespace

TEST_F(DetailDDTest, ANewSourceShowsNothingUntilItIsHandedItsList) {
    const auto files = std::vector{node("b", 2), node("a", 1), node("c", 3)};
    DetailDD dd(files);
    // An empty item stands for the root, so this counts top-level rows: none yet, although the
    // constructor was given three nodes.
    EXPECT_EQ(dd.outlineViewNumberOfChildrenOfItem(outline, {}), 0);
    dd.reloadData(files);
    // With no sort chosen, the list keeps the order it was handed, not the order of names or
    // sizes.
    EXPECT_EQ(names(dd.filterFiles), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(dd.outlineViewNumberOfChildrenOfItem(outline, {}), 3);
}

TEST_F(DetailDDTest, SearchLooksAtTopLevelNamesIgnoringCase) {
    const auto files = std::vector{node("report.pdf", 1), node("My Photos", 2, 0, "", {node("inner.pdf", 1)}),
                                   node("notes.txt", 3), node("old report", 4)};
    DetailDD dd(files);
    struct Case {
        const char* text;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"", {"report.pdf", "My Photos", "notes.txt", "old report"}},
        {"PDF", {"report.pdf"}}, // "inner.pdf" matches only among children: its parent is not shown
        {" ", {"My Photos", "old report"}},
        {"REPORT", {"report.pdf", "old report"}},
        {"zzz", {}},
    };
    for (const auto& c : cases) {
        // No reload comes first: a search fills the shown list from the constructor's list. Each
        // search starts again from that full list, not from the last result, or "REPORT" after " "
        // would have lost "report.pdf".
        dd.searchFiles(c.text);
        EXPECT_EQ(names(dd.filterFiles), c.shown) << '"' << c.text << '"';
        EXPECT_EQ(dd.keywords, c.text);
    }
    // A shown node keeps all its children.
    dd.searchFiles("photos");
    // "inner.pdf" does not contain "photos" and still counts, because the filter stops at the top
    // level.
    EXPECT_EQ(dd.outlineViewNumberOfChildrenOfItem(outline, OutlineItem::of(dd.filterFiles[0])), 1);
    // The last search survives a reload with a new list.
    dd.reloadData({node("photos 2", 1), node("x", 1)});
    // The stored text "photos" is applied to the new list, which drops "x".
    EXPECT_EQ(names(dd.filterFiles), (std::vector<std::string>{"photos 2"}));
}

TEST_F(DetailDDTest, SortReordersTheShownTopLevelOnly) {
    auto child1 = node("z-child", 1);
    auto child2 = node("a-child", 9);
    const auto files = std::vector{node("apple", 30, 300), node("Zebra", 10, 100, "", {child1, child2}),
                                   node("mango", 20, 200), node("banana", 40, std::nan(""))};
    DetailDD dd(files);
    dd.reloadData(files);
    struct Case {
        const char* direction;
        const char* key;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"ascending", "name", {"Zebra", "apple", "banana", "mango"}}, // capitals before small letters
        {"descending", "name", {"mango", "banana", "apple", "Zebra"}},
        {"sideways", "name", {"mango", "banana", "apple", "Zebra"}}, // any other direction: descending
        {"descending", "size", {"banana", "apple", "mango", "Zebra"}},
        {"ascending", "size", {"Zebra", "mango", "apple", "banana"}},
        {"ascending", "date", {"Zebra", "mango", "apple", "banana"}}, // a date that is no number sorts last
        {"ascending", "Size", {"Zebra", "mango", "apple", "banana"}}, // unknown key: unchanged
    };
    for (const auto& c : cases) {
        // One source runs through all the rows, so each case starts from the order the previous
        // one left. The last row relies on this: "Size" with a capital is not a known key, and the
        // order of the date sort before it must stay.
        dd.sort(c.direction, c.key);
        EXPECT_EQ(names(dd.filterFiles), c.order) << c.direction << " " << c.key;
    }
    // Sorting works on the shown list; the source's own list keeps the order it was given.
    EXPECT_EQ(names(dd.files), (std::vector<std::string>{"apple", "Zebra", "mango", "banana"}));
    // By name "a-child" would come first, so this order shows that the sort did not descend into
    // the children.
    EXPECT_EQ(names(files[1]->children), (std::vector<std::string>{"z-child", "a-child"}));
    // A search, its clearing and a reload keep the last order chosen (an unknown key chose none).
    dd.searchFiles("an");
    // Both names contain "an". Ascending date is still in force, so mango with 200 precedes
    // banana, whose date is not a number.
    EXPECT_EQ(names(dd.filterFiles), (std::vector<std::string>{"mango", "banana"}));
    dd.searchFiles("");
    EXPECT_EQ(names(dd.filterFiles), (std::vector<std::string>{"Zebra", "mango", "apple", "banana"}));
    dd.sort("descending", "size");
    dd.reloadData(files);
    // The sizes 40, 30, 20 and 10 in that order: the reload applied the newly chosen sort to the
    // list handed in.
    EXPECT_EQ(names(dd.filterFiles), (std::vector<std::string>{"banana", "apple", "mango", "Zebra"}));
}

TEST_F(DetailDDTest, TreeNavigation) {
    auto grandchild = node("g", 1);
    auto withChildren = node("child", 1, 0, "", {grandchild});
    auto leaf = node("leaf", 1);
    auto top = node("top", 2, 0, "", {withChildren, leaf});
    auto empty = node("empty folder", 0);
    DetailDD dd({top, empty});
    dd.reloadData({top, empty});
    const auto item = [](const std::shared_ptr<FolderInfo>& n) { return OutlineItem::of(n); };
    EXPECT_TRUE(dd.outlineViewIsItemExpandable(outline, item(top)));
    EXPECT_TRUE(dd.outlineViewIsItemExpandable(outline, item(withChildren)));
    // Having children decides this, not the name or the folder icon that node() gives to all its
    // nodes.
    EXPECT_FALSE(dd.outlineViewIsItemExpandable(outline, item(empty)));
    EXPECT_EQ(dd.outlineViewChild(outline, 1, item(top)).as<FolderInfo>(), leaf);
    // Without a parent item the index counts in the shown top-level list, where "empty folder" is
    // second.
    EXPECT_EQ(dd.outlineViewChild(outline, 1, {}).as<FolderInfo>(), empty);

    // Anything that is not a node: no children, not expandable, a root as parent, a placeholder value.
    const auto stranger = OutlineItem::of(std::make_shared<std::string>("x"));
    EXPECT_EQ(dd.outlineViewNumberOfChildrenOfItem(outline, stranger), 0);
    EXPECT_FALSE(dd.outlineViewIsItemExpandable(outline, stranger));
    // A parent that is not a node falls back to the top level, so index 0 gives the first root.
    EXPECT_EQ(dd.outlineViewChild(outline, 0, stranger).as<FolderInfo>(), top);
    EXPECT_EQ(dd.outlineView(outline, outline.tableColumn(), stranger), nullptr);
    // A column's value is requested even for a foreign item, and the source answers with a made-up
    // node instead of null. Its fixed fields are checked one by one below.
    const auto placeholder = dd.outlineViewObjectValueFor(outline, nullptr, stranger).as<FolderInfo>();
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->name, "Empty");
    EXPECT_EQ(placeholder->size, 0);
    EXPECT_EQ(placeholder->checked, 0);
    EXPECT_EQ(placeholder->date, Date::distantPast());
    EXPECT_EQ(placeholder->url.absoluteString(), "file://~/_emptyFile");
    EXPECT_EQ(dd.outlineViewObjectValueFor(outline, nullptr, item(top)).as<FolderInfo>(), top);

    // Every row 46 points, none a group, each with its own highlighted row view.
    EXPECT_EQ(dd.outlineViewHeightOfRowByItem(outline, item(grandchild)), 46);
    EXPECT_FALSE(dd.outlineViewIsGroupItem(outline, item(top)));
    auto rowView = dd.outlineViewRowViewForItem(outline, item(top));
    auto other = dd.outlineViewRowViewForItem(outline, item(top));
    ASSERT_TRUE(rowView && other);
    // Asking twice for the same node gives two objects, so no two rows can share one selection
    // state or fill colour.
    EXPECT_NE(rowView.get(), other.get());
}

// Below a root seam the row shows the Mac path the item stands for, so the cut does not leave only
// the seam's folder; Reveal still gets the host path.
TEST_F(DetailDDTest, RowsShowTheMacPathBelowTheRootSeam) {
    TempRoot mac;
    // Joining a Mac path to the temporary root gives its place on the host, which is what a scan
    // below that root would put in the node's URL.
    const std::string host = (mac / "/Users/a/Library/Caches/app/Cache.db").string();
    auto n = node("Cache.db", 10, 0, host, {}, 1);
    DetailDD dd({n});
    DetailCellView* cell = cellFor(dd, n);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->detailPath->stringValue(), "/Users/a/Library/Caches/app/Cache.db");
    EXPECT_EQ(cell->detailPath->toolTipText(), "/Users/a/Library/Caches/app/Cache.db");
    EXPECT_EQ(cell->path, host);
}

TEST_F(DetailDDTest, AFilledCellShowsTheNodeStyledFromTheTheme) {
    const std::string forty(40, 'n');
    const std::string longPath = "/Users/a/Library/Application Support/Some Vendor/Caches/blob.db";
    auto exact = node(forty, 1500, 0, longPath, {}, -1);
    auto longer = node(forty + "X", 1500000, 1.7e9, "/short/path", {}, 1);
    DetailDD dd({exact, longer});

    DetailCellView* cell = cellFor(dd, exact);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->detailTitle->stringValue(), forty) << "40 units show whole";
    EXPECT_EQ(cell->detailTitle->toolTipText(), forty);
    // Units step by 1000, not 1024. Kilobytes show no decimals, so 1500 bytes is 1.5 KB and rounds
    // to 2, while 1500000 bytes further down shows as 1.5 MB.
    EXPECT_EQ(cell->detailSize->stringValue(), "2 KB");
    // The node's checked value goes straight to the box, and -1 is its mixed state, which the
    // cell's layout has to allow.
    EXPECT_EQ(cell->detailCheck->state(), -1);
    EXPECT_EQ(cell->detailPath->stringValue(), longPath);
    EXPECT_EQ(cell->detailPath->lineBreakMode(), TextField::LineBreakMode::byTruncatingMiddle);
    // Narrower than the path, the row keeps its top folders and the item's name.
    cell->resize(420, 46);
    // Resizing alone may leave the children's geometry for a later event. Activating the layout
    // narrows the path field now, before its cut text is read.
    cell->layout()->activate();
    const std::string shown = cell->detailPath->shownText();
    // rfind with position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(shown.rfind("/Users/a", 0), 0u) << shown;
    EXPECT_NE(shown.find("…"), std::string::npos) << shown;
    // "blob.db" has seven characters, so the tail must hold the whole file name after the cut in
    // the middle.
    EXPECT_EQ(shown.substr(shown.size() - 7), "blob.db") << shown;
    EXPECT_EQ(cell->detailPath->toolTipText(), longPath);
    EXPECT_EQ(cell->path, longPath);
    EXPECT_EQ(cell->selectOpenFileKind, 0);
    ASSERT_TRUE(cell->detailImage->image());
    EXPECT_FALSE(cell->detailImage->image()->isEmpty());

    // Expected fonts and colours are read from the theme by the same keys, so a change of theme
    // values does not break these checks.
    const MyUI titleStyle = UIInfo::nsMyUI("table_title_font");
    const AttributedString title = cell->detailTitle->attributedStringValue();
    EXPECT_EQ(title.font, Font::fontWithName(titleStyle.name, titleStyle.size));
    EXPECT_EQ(title.foregroundColor, UIInfo::nsColor("table_title_font"));
    EXPECT_EQ(cell->detailPath->attributedStringValue().foregroundColor, UIInfo::nsColor("table_path_font"));
    EXPECT_EQ(cell->detailSize->attributedStringValue().foregroundColor, UIInfo::nsColor("table_size_font"));
    EXPECT_EQ(cell->detailDate->attributedStringValue().foregroundColor, UIInfo::nsColor("table_date_font"));

    // The next node's cell shows only that node's values.
    DetailCellView* next = cellFor(dd, longer);
    EXPECT_EQ(next->detailTitle->stringValue(), forty + "...");
    EXPECT_EQ(next->detailTitle->toolTipText(), forty + "X");
    EXPECT_EQ(next->detailSize->stringValue(), "1.5 MB");
    EXPECT_EQ(next->detailCheck->state(), 1);
    EXPECT_EQ(next->detailPath->stringValue(), "/short/path");
    EXPECT_EQ(next->path, "/short/path");
    // Only the length, 16 characters, is compared, because the digits depend on the time zone of
    // the machine.
    EXPECT_EQ(next->detailDate->stringValue().size(), std::string("yyyy-MM-dd HH:mm").size());

    // Rendered, the cell shows the title's colour.
    next->resize(800, 46);
    const QImage image = screens::render(*next);
    // Theme components run from 0 to 255, while fromRgbF expects 0 to 1.
    const QColor want = QColor::fromRgbF(titleStyle.red / 255, titleStyle.green / 255, titleStyle.blue / 255);
    bool found = false;
    // Looks for one pixel near the title colour in the part of the row where the title is
    // expected. Smoothed glyph edges mix with the background, so each channel may be off by just
    // under 30, and the scan ends at the first hit.
    for (int x = 60; x < 400 && !found; ++x)
        for (int y = 0; y < 46 && !found; ++y) {
            const QColor c = image.pixelColor(x, y);
            found = std::abs(c.red() - want.red()) < 30 && std::abs(c.green() - want.green()) < 30 &&
                    std::abs(c.blue() - want.blue()) < 30;
        }
    EXPECT_TRUE(found);
}

// The limit is 40 UTF-16 units, and the dots are added after them. Text within the limit comes
// back unchanged, the empty string included; 41 letters become 40 plus "...".
TEST_F(DetailDDTest, ShorteningCountsUTF16Units) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const std::string e = "\xc3\xa9";            // é: one unit, two bytes
    const std::string face = "\xf0\x9f\x98\x80"; // an emoji: two units
    const Case cases[] = {
        {std::string(40, 'a'), std::string(40, 'a')},
        {std::string(41, 'a'), std::string(40, 'a') + "..."},
        {[&] {
             // Forty of these take 80 bytes but only 40 units, so counting bytes would cut a text
             // that fits.
             std::string s;
             for (int i = 0; i < 40; ++i)
                 s += e;
             return s;
         }(),
         [&] {
             std::string s;
             for (int i = 0; i < 40; ++i)
                 s += e;
             return s;
         }()},
        {[&] {
             // Twenty of these make exactly 40 units, so counting two per character still leaves
             // the text whole.
             std::string s;
             for (int i = 0; i < 20; ++i)
                 s += face;
             return s;
         }(),
         [&] {
             std::string s;
             for (int i = 0; i < 20; ++i)
                 s += face;
             return s;
         }()},
        // 39 units and then a character of two: it does not fit whole, so it is left out.
        {std::string(39, 'a') + face + "b", std::string(39, 'a') + "..."},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetailDD::shortened(c.text), c.shown) << c.text;
}

TEST_F(DetailDDTest, SelectingHandsTheHandlerTheURL) {
    auto a = node("a", 1, 0, "/Users/a/x.png");
    DetailDD dd({a});
    // No handler is set yet: selection must be allowed and the missing callback tolerated.
    EXPECT_TRUE(dd.outlineViewShouldSelectItem(outline, OutlineItem::of(a)));
    std::vector<std::string> seen;
    dd.selectDetailEvent = [&](const URL& url) { seen.push_back(url.path()); };
    EXPECT_TRUE(dd.outlineViewShouldSelectItem(outline, OutlineItem::of(a)));
    EXPECT_TRUE(dd.outlineViewShouldSelectItem(outline, OutlineItem::of(a)));
    // An item that is not a node may be selected too, but it has no URL to hand over, so the
    // handler is not called.
    EXPECT_TRUE(dd.outlineViewShouldSelectItem(outline, OutlineItem::of(std::make_shared<int>(1))));
    // Two calls for the same node give two entries, so choosing an item again is reported again.
    EXPECT_EQ(seen, (std::vector<std::string>{"/Users/a/x.png", "/Users/a/x.png"}));
}

TEST_F(DetailDDTest, TheOutlineShowsTheSourceAndTicksShowAfterAReload) {
    auto folder = node("folder", 10, 0, "", {node("inside", 10)});
    auto file = node("file", 5);
    DetailDD dd({folder, file});
    dd.reloadData({folder, file});
    outline.setOutlineDataSource(&dd);
    outline.setOutlineDelegate(&dd);
    outline.show();
    outline.reloadData();
    EXPECT_EQ(outline.numberOfRows(), 2);
    // The child is inserted below its parent, which makes row 0 "folder", row 1 "inside" and row 2
    // "file".
    outline.expandItem(outline.item(0));
    EXPECT_EQ(outline.numberOfRows(), 3);
    auto* cell = dynamic_cast<DetailCellView*>(outline.view(1));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->detailTitle->stringValue(), "inside");
    EXPECT_TRUE(dynamic_cast<CustomHighlineRowView*>(outline.rowView(1)));

    // The outline and this test share the node, but the cell copied its state when it was filled.
    // The box therefore stays at 0 until the row is reloaded, and code that changes checked has to
    // ask for that reload.
    file->checked = 1;
    EXPECT_EQ(dynamic_cast<DetailCellView*>(outline.view(2))->detailCheck->state(), 0);
    outline.reloadItem(outline.item(2));
    EXPECT_EQ(dynamic_cast<DetailCellView*>(outline.view(2))->detailCheck->state(), 1);
}
