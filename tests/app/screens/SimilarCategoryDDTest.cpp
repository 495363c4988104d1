/*
 * Feeds made-up groups to the table's delegate and reads back the cells it builds, checking title,
 * tool tip, count, size, check state, image and colours. The fixture registers the cell layout on
 * a bare table, and the cell helper asks the delegate for one row at a time. No scan runs:
 * whatever a cell shows comes from the groups made here.
 */
#include "app/SimilarCategoryDD.hpp"
#include "app/FolderInfo.hpp"
#include "app/SimilarCellView.hpp"
#include "app/UIInfo.hpp"
#include "app/UIUtil.hpp"
#include "platform/appkit/Image.hpp"
#include "platform/foundation/ColorState.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/ImageHandle.hpp"
#include "platform/foundation/URL.hpp"
#include "tests/app/screens/ScreensSupport.hpp"

namespace {

// A group as the similar scan makes it: the first photo's name as its title, the module's image,
// and the first photo's own icon beside it.
Category group(std::string title, std::size_t photos, std::int64_t size = 1'500'000, std::int64_t state = 0) {
    Category c;
    c.title = std::move(title);
    // The two images have different names so that a cell's picture tells which of the two it was
    // drawn from.
    c.image = "App_Cache";
    c.realImage = ImageHandle::named("System_Cache");
    c.size = size;
    c.state = state;
    // The files are alike down to their path, as the test reads only how many there are.
    for (std::size_t i = 0; i < photos; ++i)
        c.files.push_back(std::make_shared<FolderInfo>(static_cast<std::int64_t>(i), "photo", ImageHandle(),
                                                       1, ColorState(), false, Date::now(),
                                                       URL::fileURLWithPath("/p/photo.jpg", false)));
    return c;
}

class SimilarCategoryDDTest : public screens::ScreenTest {
protected:
    TableView table;
    void SetUp() override {
        ScreenTest::SetUp();
        // The layout is registered under the name of the cell view before the first row is asked
        // for.
        table.registerLayout(SimilarCellView::cellViewName, [] { return SimilarCellView::fromLayout(); });
        table.resize(300, 400);
    }
    SimilarCellView* cell(SimilarCategoryDD& dd, std::int64_t row) {
        // Gives null when the delegate returns no view or one of another class; the check past the
        // last row counts on the null.
        return dynamic_cast<SimilarCellView*>(dd.tableView(table, table.tableColumn(), row));
    }
};

} // namespace

TEST_F(SimilarCategoryDDTest, ARowShowsTheGroupsTitleCutShortItsSizeAndItsCount) {
    struct Case {
        std::string title;
        std::string shown;
    };
    // The accented title shows why the unit matters: its first 22 units end after the "2" of the
    // year, while 22 bytes of UTF-8 would end in the middle of "û".
    const Case cases[] = {
        {"IMG_0001.jpg", "IMG_0001.jpg"},
        {"Holiday at the sea.jpg", "Holiday at the sea.jpg"},           // 22 units: whole
        {"Holiday at the seas.jpg", "Holiday at the seas.jp..."},       // 23: cut at 22
        {"Été à la plage, août 2024.jpg", "Été à la plage, août 2..."}, // units, not bytes
        {"Trash", "Trash"},                                             // a text key, not translated
    };
    LeftTableViewController::languageBundle = screens::languageFolder("de");
    // Without a German text for this key, the last case would pass even if titles were translated.
    ASSERT_NE(UIUtil::localizedString("Trash"), "Trash") << "the key has a German text";
    std::vector<Category> groups;
    // Count, size and state vary by row so that a mixed-up row shows: the five rows have 2 to 6
    // photos, 0 to 4,000,000 bytes and the states -1, 0, 1, -1, 0.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        groups.push_back(group(cases[i].title, i + 2, static_cast<std::int64_t>(i) * 1'000'000,
                               static_cast<std::int64_t>(i % 3) - 1));
    SimilarCategoryDD dd(groups, [](std::int64_t) {});
    dd.reloadData(groups);
    ASSERT_EQ(dd.numberOfRows(table), static_cast<std::int64_t>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SimilarCellView* c = cell(dd, static_cast<std::int64_t>(i));
        ASSERT_NE(c, nullptr) << cases[i].title;
        EXPECT_EQ(c->categoryTitle->stringValue(), cases[i].shown);
        EXPECT_EQ(c->categoryTitle->toolTipText(), cases[i].title) << "the whole title as tool tip";
        EXPECT_EQ(c->childNumber->stringValue(), std::to_string(i + 2));
        EXPECT_EQ(c->categorySize->stringValue(), UIUtil::byteCountFormatter().string(groups[i].size));
        EXPECT_EQ(c->categoryCheck->state(), groups[i].state);
        ASSERT_TRUE(c->categoryImage->image());
        EXPECT_EQ(c->categoryImage->image()->name(), "App_Cache")
            << "the module's image, not the photo's icon";
        EXPECT_EQ(c->categorySize->backgroundColor(), UIInfo::nsColor("category_size_font"));
        EXPECT_EQ(c->childNumber->backgroundColor(), UIInfo::nsColor("category_size_font"));
    }
    // Rows count from zero, so this index is one past the last group and must give no cell.
    EXPECT_EQ(cell(dd, static_cast<std::int64_t>(std::size(cases))), nullptr);
    EXPECT_EQ(dd.tableViewHeightOfRow(table, 0), 69);
}
