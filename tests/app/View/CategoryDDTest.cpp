/*
 * Tests CategoryDD, which serves as data source and delegate of the category table. It keeps the
 * full list in categories and the shown rows in filterFiles; reloadData, searchFiles and sort
 * rebuild or reorder the shown rows, and the table's row numbers refer to those. Cells are filled
 * from these copies when the table asks for them, with titles and descriptions looked up in the
 * static languageBundle at that moment. A change to the caller's list or to the language thus
 * reaches the screen only when the list is handed over or the cells are filled again.
 */
#include "app/View/CategoryDD.hpp"
#include "app/UIInfo.hpp"
#include "app/View/CategoryCellView.hpp"
#include "app/View/CustomHighlineRowView.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "tests/app/View/ScreensSupport.hpp"

#include <QApplication>
#include <QLayout>
#include <QMouseEvent>

namespace {

// The defaults name an existing image and a description that has translations, so a test need give
// only the values it is about.
Category category(std::string title, std::int64_t size, std::int64_t state = 0,
                  std::string image = "System_Cache",
                  std::string description = "Caches that your applications keep") {
    Category c;
    c.title = std::move(title);
    c.image = std::move(image);
    c.size = size;
    c.description = std::move(description);
    c.state = state;
    return c;
}

std::vector<std::string> titles(const std::vector<Category>& list) {
    std::vector<std::string> out;
    for (const auto& c : list)
        out.push_back(c.title);
    return out;
}

// Holds a table that can build category cells and a log of the rows passed to the selection
// handler. The handler captures the fixture, so a source made here must not outlive it.
class CategoryDDTest : public screens::ScreenTest {
protected:
    TableView table;
    std::vector<std::int64_t> selectedRows;
    void SetUp() override {
        ScreenTest::SetUp();
        // Cells are requested by this name, so the layout has to be registered before the source
        // is asked for one.
        table.registerLayout(CategoryDD::cellViewName, [] { return CategoryCellView::fromLayout(); });
        table.resize(600, 400);
    }
    CategoryDD make(std::vector<Category> cates) {
        return CategoryDD(std::move(cates), [this](std::int64_t row) { selectedRows.push_back(row); });
    }
    // Asks the source directly, without showing the table. The result is null both when there is
    // no cell and when it is of another type.
    CategoryCellView* cell(CategoryDD& dd, std::int64_t row) {
        return dynamic_cast<CategoryCellView*>(dd.tableView(table, table.tableColumn(), row));
    }
};

} // namespace

TEST_F(CategoryDDTest, ANewSourceShowsNothingUntilItIsHandedItsList) {
    const std::vector<Category> cates = {category("User Cache", 3), category("Trash", 1),
                                         category("User Logs", 2)};
    CategoryDD dd = make(cates);
    // The list given to the constructor is stored but not yet shown, so even row 0 has no cell.
    EXPECT_EQ(dd.numberOfRows(table), 0);
    EXPECT_EQ(dd.tableView(table, table.tableColumn(), 0), nullptr);
    dd.reloadData(cates);
    EXPECT_EQ(titles(dd.filterFiles), (std::vector<std::string>{"User Cache", "Trash", "User Logs"}));
    EXPECT_EQ(dd.numberOfRows(table), 3);
    // Row 3 is one past the end of three rows; it and -1 give null instead of reading outside the
    // list.
    EXPECT_EQ(dd.tableView(table, table.tableColumn(), 3), nullptr);
    EXPECT_EQ(dd.tableView(table, table.tableColumn(), -1), nullptr);
    EXPECT_EQ(dd.tableViewHeightOfRow(table, 2), 69);
}

TEST_F(CategoryDDTest, SearchTestsTheUntranslatedTitle) {
    const std::vector<Category> cates = {category("User Cache", 3), category("System Cache", 1),
                                         category("Trash", 2), category("Mail Attachments", 5)};
    CategoryDD dd = make(cates);
    // German is set so that a search for a shown but translated title can be told from a search
    // for the stored one.
    LeftTableViewController::languageBundle = screens::languageFolder("de");
    struct Case {
        const char* text;
        std::vector<std::string> shown;
    };
    // Case is ignored, and the text is not trimmed: a single space finds the titles that contain a
    // space, which leaves out "Trash".
    const Case cases[] = {
        {"", {"User Cache", "System Cache", "Trash", "Mail Attachments"}},
        {"CACHE", {"User Cache", "System Cache"}},
        {"trash", {"Trash"}},
        {"Papierkorb", {}}, // only the shown translation holds it
        {" ", {"User Cache", "System Cache", "Mail Attachments"}},
    };
    for (const auto& c : cases) {
        // There has been no reloadData here. A search filters the list given to the constructor,
        // and each one starts from that full list, not from the rows the last search left.
        dd.searchFiles(c.text);
        EXPECT_EQ(titles(dd.filterFiles), c.shown) << '"' << c.text << '"';
    }
    // The last search survives a reload.
    dd.searchFiles("cache");
    // The new list is filtered by "cache" at once, so "Trash" does not appear although it was
    // handed over.
    dd.reloadData({category("Photos Cache", 1), category("Trash", 1)});
    EXPECT_EQ(titles(dd.filterFiles), (std::vector<std::string>{"Photos Cache"}));
}

TEST_F(CategoryDDTest, SortReordersTheShownCategoriesOnly) {
    const std::vector<Category> cates = {category("apple", 30), category("Zebra", 10), category("mango", 20),
                                         category("banana", 40)};
    CategoryDD dd = make(cates);
    dd.reloadData(cates);
    struct Case {
        const char* direction;
        const char* key;
        std::vector<std::string> order;
    };
    // The rows build on each other, as the last expects the order left by the one before it. Names
    // are compared by character code, so "Zebra" comes before "apple". A direction other than
    // "ascending" sorts downwards, as "upwards" shows.
    const Case cases[] = {
        {"ascending", "name", {"Zebra", "apple", "banana", "mango"}},
        {"descending", "size", {"banana", "apple", "mango", "Zebra"}},
        {"ascending", "size", {"Zebra", "mango", "apple", "banana"}},
        {"upwards", "name", {"mango", "banana", "apple", "Zebra"}},
        {"ascending", "date", {"mango", "banana", "apple", "Zebra"}}, // no such key: unchanged
    };
    for (const auto& c : cases) {
        dd.sort(c.direction, c.key);
        EXPECT_EQ(titles(dd.filterFiles), c.order) << c.direction << " " << c.key;
    }
    // The full list keeps the order in which it was given, whatever the shown rows do.
    EXPECT_EQ(titles(dd.categories), (std::vector<std::string>{"apple", "Zebra", "mango", "banana"}));
    // Clearing a search and a reload keep the last order chosen.
    dd.searchFiles("");
    // The rows are back in descending order of name, not in the list's own order. The sort is
    // applied again after a search, and the unknown key "date" has not replaced the one
    // remembered.
    EXPECT_EQ(titles(dd.filterFiles), (std::vector<std::string>{"mango", "banana", "apple", "Zebra"}));
    dd.sort("descending", "size");
    // The list arrives unsorted and is put in the chosen order by size without another call to
    // sort.
    dd.reloadData(cates);
    EXPECT_EQ(titles(dd.filterFiles), (std::vector<std::string>{"banana", "apple", "mango", "Zebra"}));
}

TEST_F(CategoryDDTest, AFilledCellShowsTheCategoryStyledFromTheTheme) {
    // The three categories cover the three image cases: found by name, given as an image of its
    // own, and not found at all. They also cover the states -1, 1 and 0.
    Category withOwnImage =
        category("Safari", 1500000, 1, "no-such-image", "History, cookies and other traces of Safari");
    withOwnImage.realImage = ImageHandle::named("safari");
    const std::vector<Category> cates = {category("User Cache", 0, -1), withOwnImage,
                                         category("Trash", 12, 0, "no-such-image", "Items in your Trash")};
    CategoryDD dd = make(cates);
    dd.reloadData(cates);

    CategoryCellView* first = cell(dd, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->categoryTitle->stringValue(), "User Cache") << "no language bundle: the key itself";
    EXPECT_EQ(first->categoryDescription->stringValue(), "Caches that your applications keep");
    // A size of 0 has a wording of its own. Other sizes use decimal units, so 1500000 bytes
    // further down read "1.5 MB".
    EXPECT_EQ(first->categorySize->stringValue(), "Zero KB");
    EXPECT_EQ(first->categoryCheck->state(), -1);
    ASSERT_TRUE(first->categoryImage->image());
    EXPECT_EQ(first->categoryImage->image()->name(), "System_Cache");
    EXPECT_EQ(first->categorySize->backgroundColor(), UIInfo::nsColor("category_size_font"));
    // Filling a cell touches neither its files nor the action of its box; connecting the box is
    // left to whoever registers the layout.
    EXPECT_TRUE(first->files.empty());
    EXPECT_FALSE(first->categoryCheck->hasAction());

    const AttributedString size = first->categorySize->attributedStringValue();
    // The three labels are styled differently: the size is centred, the description is aligned
    // left with its own paragraph values, and the title has no paragraph style, just a font.
    EXPECT_EQ(size.paragraphStyle, (ParagraphStyle{TextAlignment::center, 0}));
    EXPECT_EQ(size.foregroundColor, UIInfo::nsColor("category_size_text_font"));
    const MyUI titleStyle = UIInfo::nsMyUI("category_title_font");
    EXPECT_EQ(first->categoryTitle->attributedStringValue().font,
              Font::fontWithName(titleStyle.name, titleStyle.size));
    EXPECT_FALSE(first->categoryTitle->attributedStringValue().paragraphStyle);
    EXPECT_EQ(first->categoryDescription->attributedStringValue().paragraphStyle,
              (ParagraphStyle{TextAlignment::left, 250}));

    // Switched between two cells of the same source. The next cells come out in Japanese without a
    // reload, because the texts are looked up while a cell is being filled.
    LeftTableViewController::languageBundle = screens::languageFolder("ja");
    CategoryCellView* second = cell(dd, 1);
    EXPECT_EQ(second->categoryImage->image()->name(), "safari") << "its own image, whatever its image name";
    EXPECT_EQ(second->categoryTitle->stringValue(), "Safari");
    EXPECT_EQ(second->categoryDescription->stringValue(), "Safari の履歴、Cookie、その他の痕跡");
    EXPECT_EQ(second->categorySize->stringValue(), "1.5 MB");
    EXPECT_EQ(second->categoryCheck->state(), 1);

    CategoryCellView* third = cell(dd, 2);
    EXPECT_EQ(third->categoryTitle->stringValue(), "ゴミ箱");
    // The image has to be null here, not one carried over from a cell filled earlier.
    EXPECT_FALSE(third->categoryImage->image()) << "no resource of that name: an empty image view";
    EXPECT_EQ(third->categoryCheck->state(), 0);
}

// A row a clean left says why in place of its description, in the interface language.
TEST_F(CategoryDDTest, ARowWithANoteShowsTheNote) {
    Category open = category("Things", 3000, 1, "App_Cache", "/Applications/Things.app");
    // The note is an English key like the titles. It is translated on display, so what is stored
    // does not depend on the language.
    open.note = "Not removed: the application is open";
    const std::vector<Category> cates = {open,
                                         category("Notes", 10, 1, "App_Cache", "/Applications/Notes.app")};
    CategoryDD dd = make(cates);
    dd.reloadData(cates);
    EXPECT_EQ(cell(dd, 0)->categoryDescription->stringValue(), "Not removed: the application is open");
    // A category without a note keeps its description, here a path that has no translation and is
    // shown unchanged.
    EXPECT_EQ(cell(dd, 1)->categoryDescription->stringValue(), "/Applications/Notes.app");
    LeftTableViewController::languageBundle = screens::languageFolder("de");
    // The same row is filled again, and the note follows the new language although the list was
    // not reloaded.
    EXPECT_EQ(cell(dd, 0)->categoryDescription->stringValue(), "Nicht entfernt: Das Programm ist geöffnet");
}

TEST_F(CategoryDDTest, TheHandlerHearsTheShownRowBeforeEverySelection) {
    std::vector<Category> cates;
    for (const char* t : {"User Cache", "System Cache", "User Logs", "System Logs", "Trash"})
        cates.push_back(category(t, 1));
    CategoryDD dd = make(cates);
    dd.reloadData(cates);
    // Leaves "User Logs" and "System Logs". Row 1 is then the fourth category of the full list, so
    // a handler given a position in that list would record 3 and not 1.
    dd.searchFiles("logs");
    table.setDataSource(&dd);
    table.setDelegate(&dd);
    table.show();
    table.reloadData();
    EXPECT_EQ(table.numberOfRows(), 2);
    // Selects as a user would, so the table asks its delegate first, and the handler is called
    // from within that question.
    table.userSelectRow(1);
    EXPECT_EQ(selectedRows, (std::vector<std::int64_t>{1}));
    EXPECT_EQ(table.selectedRow(), 1);
    EXPECT_EQ(dd.filterFiles[1].title, "System Logs");
    // Asked directly, the delegate tells the handler about row 0 and agrees. The handler is told
    // on each request, even if no selection follows.
    EXPECT_TRUE(dd.tableViewShouldSelectRow(table, 0));
    EXPECT_EQ(selectedRows.back(), 0);

    // The row view comes from the delegate too, and carries the theme's selection colour.
    auto* rowView = dynamic_cast<CustomHighlineRowView*>(table.rowView(1));
    ASSERT_TRUE(rowView);
    EXPECT_EQ(rowView->tableSelectColor, UIInfo::nsColor("category_select_font"));
    EXPECT_TRUE(rowView->isSelected());
}

TEST_F(CategoryDDTest, AChangeInTheModuleTableShowsOnlyAfterTheListIsHandedOver) {
    std::vector<Category> moduleTable = {category("User Cache", 1, 0), category("Trash", 2, 0)};
    CategoryDD dd = make(moduleTable);
    dd.reloadData(moduleTable);
    table.setDataSource(&dd);
    table.setDelegate(&dd);
    table.show();
    table.reloadData();
    // Fetches the cell from the table each time, as a reload may have put another one in its
    // place.
    const auto stateShown = [&] {
        return dynamic_cast<CategoryCellView*>(table.view(1))->categoryCheck->state();
    };

    // Changes the caller's list alone. Reloading the table fills the cells again, but from the
    // source's own copies, so the box still shows 0.
    moduleTable[1].state = -1;
    table.reloadData();
    EXPECT_EQ(stateShown(), 0) << "the source holds copies";
    // Both steps are needed, in this order: the source takes the new values first, then the table
    // fills its cells from them.
    dd.reloadData(moduleTable);
    table.reloadData();
    EXPECT_EQ(stateShown(), -1);
}

TEST_F(CategoryDDTest, AClickOnARowsBoxStepsItAndLeavesTheSelectionToTheScreen) {
    const std::vector<Category> cates = {category("User Cache", 1, -1), category("Trash", 2, 1)};
    CategoryDD dd = make(cates);
    dd.reloadData(cates);
    table.setDataSource(&dd);
    table.setDelegate(&dd);
    std::vector<std::pair<std::int64_t, std::int64_t>> clicks; // row, state
    // Replaces the layout registered in SetUp under the same name. This must happen before the
    // table is reloaded, since the action is attached while a cell is being made.
    table.registerLayout(CategoryDD::cellViewName, [&] {
        auto cell = CategoryCellView::fromLayout();
        // As the screen's layout connects it.
        cell->categoryCheck->setAction(
            [&](Button& box) { clicks.emplace_back(table.row(&box), box.state()); });
        return cell;
    });
    table.show();
    table.reloadData();

    for (std::int64_t row : {0, 1}) {
        Button* box = dynamic_cast<CategoryCellView*>(table.view(row))->categoryCheck;
        // The events are aimed at the middle of the box, in its own coordinates. A button counts a
        // click when press and release both fall inside it, so the two are sent one after the
        // other.
        const QPointF at(box->width() / 2.0, box->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, box->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, box->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
        QApplication::sendEvent(box, &release);
    }
    // Mixed turns on, on turns off; the table neither asked nor selected.
    EXPECT_EQ(clicks, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 1}, {1, 0}}));
    // Empty because the click was handled by the box: the delegate was not asked whether the row
    // may be selected.
    EXPECT_TRUE(selectedRows.empty());
    EXPECT_EQ(table.selectedRow(), -1);
}

// In the category table of the detail screen (300 points wide, as at the window's least width),
// no title of the shipped categories is cut, in any of the six languages.
TEST_F(CategoryDDTest, EveryShippedTitleShowsWholeInEveryLanguage) {
    // Reads the module table from the built bundle, so a category added there is measured without
    // a change to this test.
    const auto path = screens::builtBundle().pathForResource("TidvelModules", "plist");
    ASSERT_TRUE(path);
    const auto shipped = PropertyList::read(*path);
    ASSERT_TRUE(shipped && shipped->arrayValue());
    std::vector<Category> cates;
    // The file is an array of modules, and those without a category list are skipped. Each
    // category gets the same size of 1.5 MB, so the title has to share its row with a filled size
    // label.
    for (const PropertyList& module : *shipped->arrayValue())
        if (const auto* list = module.array("categories"))
            for (const PropertyList& c : *list)
                cates.push_back(
                    category(c.string("title"), 1500000, 1, c.string("image"), c.string("description")));
    // Keeps the loops below from passing on an empty or nearly empty list.
    ASSERT_GT(cates.size(), 10u);
    TableView narrow;
    narrow.registerLayout(CategoryDD::cellViewName, [] { return CategoryCellView::fromLayout(); });
    narrow.setFixedSize(300, 400);
    // The bar takes its width from the viewport, which leaves less than 300 points for a cell.
    narrow.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn); // as with a list longer than the pane
    narrow.show();
    for (const char* code : {"en", "ja", "es", "fr", "de", "zh-Hant"}) {
        LeftTableViewController::languageBundle = screens::languageFolder(code);
        CategoryDD dd = make(cates);
        dd.reloadData(cates);
        for (std::int64_t row = 0; row < dd.numberOfRows(narrow); ++row) {
            auto* cell = dynamic_cast<CategoryCellView*>(dd.tableView(narrow, narrow.tableColumn(), row));
            ASSERT_TRUE(cell);
            // The table becomes the parent and so deletes the cell along with itself. The cell was
            // requested directly, not placed by the table, which is why the test sets its parent
            // and size by hand.
            cell->setParent(&narrow);
            // Uses the viewport's width, without the scroll bar, and the height the source asks
            // for in this row, as it would be on screen.
            cell->resize(narrow.viewport()->width(), static_cast<int>(dd.tableViewHeightOfRow(narrow, row)));
            // Lays out the subviews at once. Without this their geometry would be read before the
            // layout had reacted to the new size.
            cell->layout()->activate();
            EXPECT_FALSE(cell->categoryTitle->isTruncated())
                << code << ": " << cell->categoryTitle->stringValue() << " in "
                << cell->categoryTitle->width();
            EXPECT_LE(cell->categoryTitle->geometry().bottom(), cell->height()) << code;
            // A tall title may push the description out of the row. It must then either lie below
            // the title without overlapping it, or be hidden with its full text in the tool tip.
            if (!cell->categoryDescription->isHidden())
                EXPECT_LE(cell->categoryTitle->geometry().bottom(),
                          cell->categoryDescription->geometry().top())
                    << code;
            else
                EXPECT_EQ(cell->toolTip().toStdString(), cell->categoryDescription->stringValue()) << code;
        }
    }
}

// A note stands in the description's place, and the row is as tall as the note needs.
TEST_F(CategoryDDTest, ARowIsAsTallAsTheNoteItShows) {
    const std::string note = "Not removed while it runs: quit the application, then clean again. "
                             "Its files are in use and would be pulled from under it.";
    Category noted = category("Things", 3000, 1, "app", "/Applications/Things.app");
    noted.note = note;
    // Three rows that differ in one thing: the long text as a note, the same text as a
    // description, and the short path alone. The second gives the height that the first should
    // have.
    const std::vector<Category> cates = {noted, category("Things", 3000, 1, "app", note),
                                         category("Things", 3000, 1, "app", "/Applications/Things.app")};
    TableView narrow;
    narrow.registerLayout(CategoryDD::cellViewName, [] { return CategoryCellView::fromLayout(); });
    narrow.setFixedSize(300, 400);
    CategoryDD dd = make(cates);
    dd.reloadData(cates);
    // Checked first because the comparison below would prove nothing if the text fitted on one
    // line and all rows were equally tall.
    ASSERT_GT(dd.tableViewHeightOfRow(narrow, 1), dd.tableViewHeightOfRow(narrow, 2)) << "the note wraps";
    // If the height were measured from the description of the noted row, a short path, it would
    // match the third row and the wrapped note would be cut off.
    EXPECT_EQ(dd.tableViewHeightOfRow(narrow, 0), dd.tableViewHeightOfRow(narrow, 1));
}
