/*
 * Checks how PrivacyDetailDD fills a Privacy cell from a record: what the reveal button opens, how
 * title and path are shortened, and when the checkbox can be used. Tests build a record, ask the
 * delegate for its cell directly and look at the cell's fields, without loading a list into the
 * outline. Cells are recycled, so a cell's state has to be checked before the next record is asked
 * for, and several tests fill a second record to see that nothing of the first remains. What a
 * click would open and which alerts appear is read from the lists kept by the screen fixture.
 */
#include "app/Privacy/View/PrivacyDetailDD.hpp"

#include "app/Privacy/PrivacyService.hpp"
#include "app/Privacy/View/PrivacyCellView.hpp"
#include "platform/appkit/Event.hpp"
#include "tests/app/View/ScreensSupport.hpp"
#include "tests/support/TempRoot.hpp"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// Name and URL are the parameters because the cell chooses its title, path and reveal target from
// them; tests set the tick, size and children afterwards where they matter.
std::shared_ptr<FolderInfo> record(std::string name, URL url) {
    return std::make_shared<FolderInfo>(0, std::move(name), ImageHandle::named("safari"), 512,
                                        ColorState::white(), false, Date(1700000000), std::move(url), false,
                                        FolderInfo::NodeList{}, false, 0, std::string());
}

class PrivacyDetailDDTest : public screens::ScreenTest {
protected:
    // The layout must be registered under the delegate's cell name before the first cellFor, since
    // that is how the outline makes a Privacy cell.
    void SetUp() override {
        ScreenTest::SetUp();
        outline.registerLayout(DetailDD::cellViewName, [] { return PrivacyCellView::fromLayout(); });
        outline.resize(800, 300);
    }
    // Gives null when the delegate returns no cell or one of another class, so callers check it
    // before use. The outline owns the cell and may fill it again on the next call.
    PrivacyCellView* cellFor(PrivacyDetailDD& dd, const std::shared_ptr<FolderInfo>& n) {
        return dynamic_cast<PrivacyCellView*>(
            dd.outlineView(outline, outline.tableColumn(), OutlineItem::of(n)));
    }

    TempRoot root;
    OutlineView outline;
};

} // namespace

TEST_F(PrivacyDetailDDTest, TheRevealButtonOpensTheRecordsFileOrWebAddress) {
    root.writeFile("/Users/a/Downloads/a.zip", "zip");
    const std::string file = (root / "/Users/a/Downloads/a.zip").string();
    // Stands in the records that have no file: a file URL without a path, which must not count as
    // something to reveal.
    const URL none = *URL::string("file://");
    struct Case {
        const char* name;
        URL url;
        bool show;
        std::int64_t kind;
        std::string path;
    };
    // A real file wins with kind 1. Without one, a name that is a web address is opened as it
    // stands, even with a space in it. The search row shows the third source: its name is no
    // address, so the path comes from its URL.
    const Case cases[] = {
        {"a.zip", URL::fileURLWithPath(file, false), true, 1, file},
        {"https://www.apple.com/", none, true, 0, "https://www.apple.com/"},
        {"http://example.com/a b", none, true, 0, "http://example.com/a b"},
        {"Search: kittens", *URL::string("https://www.google.com/search?q=kittens"), true, 0,
         "https://www.google.com/search?q=kittens"},
        // Only the schemes http and https are web addresses, in the case the browsers write them.
        {"httpfoo:bar", none, false, 0, ""},
        {"https-tunnel://x", none, false, 0, ""},
        {"HTTPS://www.apple.com/", none, false, 0, ""},
        {".apple.com", none, false, 0, ""},
        {"Visit History", none, false, 0, ""},
    };
    PrivacyDetailDD dd({});
    for (const Case& c : cases) {
        PrivacyCellView* cell = cellFor(dd, record(c.name, c.url));
        ASSERT_NE(cell, nullptr) << c.name;
        EXPECT_EQ(cell->show, c.show) << c.name;
        // A hidden button leaves kind and path without meaning, so the values in those cases are
        // fillers and are not compared.
        if (!c.show) continue;
        EXPECT_EQ(cell->selectOpenFileKind, c.kind) << c.name;
        EXPECT_EQ(cell->path, c.path) << c.name;
    }
}

TEST_F(PrivacyDetailDDTest, ARowWithNothingToRevealKeepsItsButtonHiddenAndDoesNothing) {
    PrivacyDetailDD dd({});
    PrivacyCellView* cell = cellFor(dd, record(".apple.com", *URL::string("file://")));
    ASSERT_NE(cell, nullptr);
    // The button appears on hover, so its state tells something only after the mouse has entered.
    cell->mouseEntered(Event{});
    EXPECT_TRUE(cell->showFileBTN->isHidden());
    // Called directly, past the hidden button, to show that the action itself also does nothing.
    cell->showFolder();
    EXPECT_TRUE(workspaceCalls.empty());
    EXPECT_TRUE(alerts.empty());

    // Filled again for a web row, the recycled cell reveals the new row.
    cell = cellFor(dd, record("https://github.com/", *URL::string("file://")));
    cell->mouseEntered(Event{});
    EXPECT_FALSE(cell->showFileBTN->isHidden());
    cell->showFolder();
    // Comparing the whole list also proves that the earlier showFolder added no call.
    EXPECT_EQ(workspaceCalls, (std::vector<std::string>{"open https://github.com/"}));

    // From here the workspace reports failure, which the cell has to turn into an alert.
    setWorkspaceAnswer(false);
    cell->showFolder();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "ERROR");
    EXPECT_EQ(alerts[0].informative, "This url can not be opened!");
}

TEST_F(PrivacyDetailDDTest, ANameLongerThanFortyUnitsIsCutAndWholeInItsToolTip) {
    PrivacyDetailDD dd({});
    // The limit is inclusive: 40 characters stay whole, while 41 become the first 40 and three
    // dots.
    const std::string forty(40, 'a');
    PrivacyCellView* cell = cellFor(dd, record(forty, *URL::string("file://")));
    EXPECT_EQ(cell->detailTitle->stringValue(), forty);
    cell = cellFor(dd, record(forty + "b", *URL::string("file://")));
    EXPECT_EQ(cell->detailTitle->stringValue(), forty + "...");
    EXPECT_EQ(cell->detailTitle->toolTipText(), forty + "b");
}

TEST_F(PrivacyDetailDDTest, ARowNamedByItsFileShowsTheFolderThatHoldsIt) {
    root.writeFile("/Users/a/Downloads/Quarterly Report.pdf", "pdf");
    const URL file = URL::fileURLWithPath((root / "/Users/a/Downloads/Quarterly Report.pdf").string(), false);
    PrivacyDetailDD dd({});
    // A downloaded file: its name as the title, the folder on the path line, both whole.
    PrivacyCellView* cell = cellFor(dd, record("Quarterly Report.pdf", file));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->detailTitle->stringValue(), "Quarterly Report.pdf");
    // The path is shown as the user knows it, without the temporary root in front.
    EXPECT_EQ(cell->detailPath->stringValue(), "/Users/a/Downloads");
    // A row named otherwise keeps the whole path.
    cell = cellFor(dd, record("https://example.com/files/3", file));
    // This title does not name the file, so showing the folder alone would hide which file is
    // meant.
    EXPECT_EQ(cell->detailPath->stringValue(), "/Users/a/Downloads/Quarterly Report.pdf");
}

TEST_F(PrivacyDetailDDTest, AStoreThatCouldNotBeReadOffersNothingToTick) {
    auto unread = record(PrivacyService::unreadableName, *URL::string("file://"));
    unread->size = 0;
    // Ticked on purpose, as its parent is below: the cell must show 0 whatever the record says.
    unread->checked = 1;
    auto kind = record("Cookies", *URL::string("file://"));
    // With an unreadable store as its one child, the kind row has nothing to erase either and is
    // disabled like it.
    kind->children = {unread};
    kind->checked = 1;
    auto cookie = record(".apple.com", *URL::string("file://"));
    cookie->checked = 1;
    PrivacyDetailDD dd({});
    for (const auto& node : {unread, kind}) {
        PrivacyCellView* cell = cellFor(dd, node);
        ASSERT_NE(cell, nullptr) << node->name;
        EXPECT_FALSE(cell->detailCheck->isEnabled()) << node->name;
        EXPECT_EQ(cell->detailCheck->state(), 0) << node->name;
    }
    // Asked for last, after two disabled cells, so a checkbox left disabled by recycling would
    // show here.
    PrivacyCellView* cell = cellFor(dd, cookie);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->detailCheck->isEnabled()) << "a cell made again for a record can be ticked";
    EXPECT_EQ(cell->detailCheck->state(), 1);
}
