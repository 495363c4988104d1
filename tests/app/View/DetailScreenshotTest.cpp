// Renders a module's detail pair, the category table and the item outline, over a fixture module
// under the offscreen platform, and saves it as <build>/screenshots/detail-lists.png for a
// reviewer to look at.
#include "app/UIInfo.hpp"
#include "app/View/CategoryCellView.hpp"
#include "app/View/CategoryDD.hpp"
#include "app/View/DetailCellView.hpp"
#include "app/View/DetailDD.hpp"
#include "platform/appkit/QtConversions.hpp"
#include "tests/app/View/ScreensSupport.hpp"

#include <QHBoxLayout>
#include <QPixmap>

namespace {

// Children decide three things at once: the folder icon in place of one looked up by path, the
// expandable flag, and whether the URL is made as a directory.
std::shared_ptr<FolderInfo> item(const std::string& name, std::int64_t size, double date,
                                 const std::string& path, std::int64_t checked,
                                 FolderInfo::NodeList children = {}) {
    ImageHandle icon = children.empty() ? ImageHandle::iconForFile(path) : ImageHandle::named("NSFolder");
    return std::make_shared<FolderInfo>(0, name, icon, size, ColorState::white(), !children.empty(),
                                        Date(date), URL::fileURLWithPath(path, !children.empty()), false,
                                        std::move(children), false, checked, std::string());
}

// Adds up the sizes of the top-level files only, as a folder's size already includes its children.
// The sum has to come before files is moved into the category, since the list is empty of use
// afterwards.
Category category(const std::string& title, const std::string& image, const std::string& description,
                  FolderInfo::NodeList files, std::int64_t state) {
    Category c;
    c.title = title;
    c.image = image;
    c.description = description;
    for (const auto& f : files)
        c.size += f->size;
    c.files = std::move(files);
    c.state = state;
    return c;
}

// A junk-files module after a scan.
std::vector<Category> fixtureModule() {
    const std::string caches = "/Users/mira/Library/Caches/";
    // Sizes and ticks agree within each folder: 41000000 and 7200000 make the 48200000 of
    // com.apple.Safari, and its one ticked and one unticked child give it the mixed state -1. The
    // list is deliberately not in size order, so the sort in the test has an effect.
    FolderInfo::NodeList userCache = {
        item("com.apple.Safari", 48200000, 1.7e9, caches + "com.apple.Safari", -1,
             {item("Cache.db", 41000000, 1.7e9, caches + "com.apple.Safari/Cache.db", 1),
              item("fsCachedData", 7200000, 1.69e9, caches + "com.apple.Safari/fsCachedData", 0)}),
        item("com.spotify.client", 310000000, 1.71e9, caches + "com.spotify.client", 1,
             {item("Data", 310000000, 1.71e9, caches + "com.spotify.client/Data", 1)}),
        item("Google", 96400000, 1.705e9, caches + "Google", 1,
             {item("Chrome", 96400000, 1.705e9, caches + "Google/Chrome", 1)}),
        item("org.videolan.vlc.thumbnails.with.a.very.long.name", 2300000, 1.6e9,
             caches + "org.videolan.vlc.thumbnails.with.a.very.long.name", 0,
             {item("x.png", 2300000, 1.6e9,
                   caches + "org.videolan.vlc.thumbnails.with.a.very.long.name/x.png", 0)}),
        item("report-draft.pdf", 880000, 1.65e9, caches + "report-draft.pdf", 1),
    };
    FolderInfo::NodeList logs = {item("install.log", 5400000, 1.7e9, "/private/var/log/install.log", 1)};
    FolderInfo::NodeList trash = {
        item("old movie.mov", 1200000000, 1.6e9, "/Users/mira/.Trash/old movie.mov", 0)};
    // The first entry is the one whose files fill the outline. Its state is mixed because its
    // items are, and "Photos Cache" covers a category with no files.
    return {
        category("User Cache", "System_Cache", "Caches that your applications keep", userCache, -1),
        category("User Logs", "Logs", "Logs and crash reports of your applications", logs, 1),
        category("Photos Cache", "Photo_Junk", "Thumbnails and previews that Photos can make again", {}, 0),
        category("Trash", "Trash", "Items in your Trash", trash, 0)};
}

} // namespace

using DetailScreenshotTest = screens::ScreenTest;

TEST_F(DetailScreenshotTest, CategoryTableAndItemOutlineOverAFixtureModule) {
    LeftTableViewController::languageBundle = screens::languageFolder("en");
    const std::vector<Category> module = fixtureModule();

    QWidget window;
    window.resize(1120, 420);
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, toQColor(UIInfo::nsColor("right_main_view_color")));
    window.setPalette(palette);
    window.setAutoFillBackground(true);

    auto* table = new TableView(&window);
    // The fixed width leaves the outline, which is added with a stretch factor, the remaining
    // space: 1120 less 24 for margins, 12 for spacing and 420 for the table is 664.
    table->setFixedWidth(420);
    table->setBackgroundColor(UIInfo::nsColor("table_background_date_font"));
    table->registerLayout(CategoryDD::cellViewName, [] { return CategoryCellView::fromLayout(); });
    std::int64_t chosen = -1;
    // The callback records the chosen row; -1 cannot be mistaken for a real row if it never runs.
    CategoryDD categories(module, [&](std::int64_t row) { chosen = row; });
    categories.reloadData(module);
    table->setDataSource(&categories);
    table->setDelegate(&categories);
    layout->addWidget(table);

    auto* outline = new OutlineView(&window);
    outline->setBackgroundColor(UIInfo::nsColor("table_background_date_font"));
    outline->registerLayout(DetailDD::cellViewName, [] { return DetailCellView::fromLayout(); });
    DetailDD items(module[0].files);
    // The source shows no rows until it is handed its list, even though the constructor already
    // received it.
    items.reloadData(module[0].files);
    // Gives spotify at 310 MB, Google at 96.4, Safari at 48.2, then the thumbnails and the report.
    // The row numbers used below depend on this order.
    items.sort("descending", "size");
    outline->setOutlineDataSource(&items);
    outline->setOutlineDelegate(&items);
    layout->addWidget(outline, 1);

    window.show();
    table->reloadData();
    outline->reloadData();
    // Selects the way a user's click would, so the callback runs and sets chosen to 0.
    table->userSelectRow(0);
    outline->expandItem(outline->item(2)); // com.apple.Safari, third by size
    // Passing false replaces the current selection instead of extending it.
    outline->selectRowIndexes({0}, false);

    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(table->numberOfRows(), 4);
    // Five top-level items plus the two children of the expanded Safari folder, which take rows 3
    // and 4 and push the long name to row 5.
    EXPECT_EQ(outline->numberOfRows(), 7);
    auto* firstItem = dynamic_cast<DetailCellView*>(outline->view(0));
    ASSERT_TRUE(firstItem);
    EXPECT_EQ(firstItem->detailTitle->stringValue(), "com.spotify.client");
    EXPECT_EQ(firstItem->detailSize->stringValue(), "310 MB");
    auto* longItem = dynamic_cast<DetailCellView*>(outline->view(5));
    ASSERT_TRUE(longItem);
    // The name has 49 characters, all plain ASCII, so 40 units are also 40 bytes and substr gives
    // the expected cut.
    EXPECT_EQ(longItem->detailTitle->stringValue(),
              std::string("org.videolan.vlc.thumbnails.with.a.very.long.name").substr(0, 40) + "...");

    const QImage shot = window.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const auto path = screens::screenshotPath("detail-lists.png");
    // Saved ahead of the pixel checks, so the picture is there to look at even when one of them
    // fails.
    ASSERT_TRUE(shot.save(QString::fromStdString(path.string())));

    // The selected category row is filled with its theme colour over the list's background.
    const Color select = UIInfo::nsColor("category_select_font");
    const Color below = UIInfo::nsColor("table_background_date_font");
    // Source-over mixing for one channel, with s the fill and b the background on a scale of 0 to
    // 1. At alpha 0.5, a fill of 1 over 0 gives 127.5, which rounds to 128.
    const auto mix = [&](double s, double b) {
        return int(std::lround(255 * (s * select.alpha + b * (1 - select.alpha))));
    };
    // Six pixels in from the right edge and 66 down, still within the first row; the second sample
    // adds 69 to reach the same spot one row lower.
    const QPoint inSelectedRow = table->mapTo(&window, QPoint(table->width() - 6, 66));
    const QColor got = shot.pixelColor(inSelectedRow);
    EXPECT_NEAR(got.red(), mix(select.red, below.red), 3);
    EXPECT_NEAR(got.green(), mix(select.green, below.green), 3);
    EXPECT_NEAR(got.blue(), mix(select.blue, below.blue), 3);
    // An unselected row shows the list's background.
    const QColor plain = shot.pixelColor(table->mapTo(&window, QPoint(table->width() - 6, 69 + 66)));
    // Nothing is blended here, so the match is exact. toRgb puts the theme colour in the same
    // colour model as the pixel, because QColor equality also compares the model.
    EXPECT_EQ(plain, toQColor(below).toRgb());
}
