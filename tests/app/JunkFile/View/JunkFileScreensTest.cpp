// The four Junk File screens in the real frame, offscreen, over the sample home: Scan, Scanning and
// Review, the detail ticks, search and sort, the clean with its confirmation, the clean-done pair,
// and what the user is told when a clean leaves something behind. Screenshots of each screen go
// to the build folder.

#include "app/AppModuleService.hpp"
#include "app/Controller/Left/LeftTableViewController.hpp"
#include "app/Controller/MainStoryboard.hpp"
#include "app/Controller/Right/Bottom/JunkFile/JunkFileBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/JunkFile/JunkFileBottomOverViewController.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/CleanDone/RightTopCleanDoneViewController.hpp"
#include "app/Controller/Right/Top/JunkFile/JunkFileTopDetailController.hpp"
#include "app/Controller/Right/Top/JunkFile/JunkFileTopOverviewController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"
#include "app/Controller/RootViewController.hpp"
#include "app/Controller/mainWindowController.hpp"
#include "app/JunkFile/JunkFileService.hpp"
#include "app/ModuleCleanService.hpp"
#include "app/Services.hpp"
#include "app/SystemStatus/SystemStatusService.hpp"
#include "app/View/CategoryCellView.hpp"
#include "app/View/CategoryDD.hpp"
#include "app/View/DetailCellView.hpp"
#include "app/View/DetailDD.hpp"
#include "app/View/ScanAnimationView.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/OutlineView.hpp"
#include "platform/appkit/PopUpButton.hpp"
#include "platform/appkit/SearchField.hpp"
#include "platform/appkit/TabViewController.hpp"
#include "platform/appkit/TableView.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/URL.hpp"
#include "tests/app/View/ModuleScreensFixture.hpp"
#include "tests/app/View/ScreensSupport.hpp"
#include "tests/support/SampleHome.hpp"
#include "tests/support/TempRoot.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The table is looked up afresh on each call, so the tests read the same categories the screens
// change. A reference taken from it stays tied to that table. The module's categories pointer is
// dereferenced without a check, so this only works for a module that has a category table.
std::vector<Category>& junk() {
    return *AppModuleService::appModules()[JunkFileService::moduleIndex].categories;
}

// The base is given the four controller types and the module's index and name. Through it the
// tests reach the panes, the frame, and the alerts shown together with the answer given to them.
// The helpers added here turn a row number into its cell.
class JunkFileScreensTest
    : public screens::ModuleScreens<JunkFileTopOverviewController, JunkFileTopDetailController,
                                    JunkFileBottomOverViewController, JunkFileBottomDetailController> {
protected:
    JunkFileScreensTest() : ModuleScreens(JunkFileService::moduleIndex, "Junk File", 900, 700) {}
    // Gives null when the row has no cell or a cell of another type, so a caller has to test the
    // result before using it.
    CategoryCellView* categoryCell(std::int64_t row) {
        return dynamic_cast<CategoryCellView*>(topDetail->categoryTableView->view(row));
    }
    DetailCellView* detailCell(std::int64_t row) {
        return dynamic_cast<DetailCellView*>(topDetail->detailOutlineView->view(row));
    }
    // Finds the first category with exactly this title. The position serves both as an index into
    // junk() and as the row in the category table, because the two run in the same order.
    std::optional<std::size_t> indexOf(const std::string& title) {
        for (std::size_t i = 0; i < junk().size(); ++i)
            if (junk()[i].title == title) return i;
        return std::nullopt;
    }
};

} // namespace

// Follows one scan from the first showing to its results. The checks between the click and
// waitForScan rely on the main queue not being drained there: the scan may already be working in
// the background, but none of its reports has reached the panes.
TEST_F(JunkFileScreensTest, ScanScanningReviewAndTheDetailPair) {
    chooseModule();
    EXPECT_EQ(split->currentRightTopController, "Junk File Overview");
    EXPECT_EQ(bottomOverview->scanBtn->title(), "Scan");
    EXPECT_FALSE(bottomOverview->pathDesc->isVisible());
    EXPECT_FALSE(topOverview->percentLabel->isVisible());
    EXPECT_TRUE(topOverview->imageViews->isVisible());
    EXPECT_EQ(topOverview->titleLabel->stringValue(), LeftTableViewController::localizedString("Junk File"));
    shoot("junk-overview.png");

    // scanDict reads 1 while a scan runs and -1 once its results are there. The checks after this
    // click see what the click itself did, before any report.
    bottomOverview->scanBtn->performClick();
    EXPECT_EQ(SystemStatusService::scanDict["Junk File"], 1);
    EXPECT_FALSE(bottomOverview->scanBtn->isEnabled());
    EXPECT_EQ(bottomOverview->scanBtn->title(), "Scanning");
    EXPECT_TRUE(bottomOverview->pathDesc->isVisible());
    EXPECT_TRUE(topOverview->percentLabel->isVisible());
    EXPECT_TRUE(topOverview->animationView->isVisible());
    EXPECT_FALSE(topOverview->imageViews->isVisible());
    // A new scan starts counting from zero. The end of the scan is compared with the number of
    // categories, so one category is worth 1.0 here.
    EXPECT_EQ(topOverview->per, 0.0f);
    {
        // For the picture: the ring a moment into its turn and a share in the label. The scan's
        // own reports wait on the main queue, which only this test drains.
        QElapsedTimer clock;
        clock.start();
        // Handles Qt events in slices of at most 50 ms until 700 ms have passed, which lets the
        // ring turn. Sleeping for that time would leave it where it began, as no event would be
        // delivered.
        while (clock.elapsed() < 700)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        topOverview->percentChangeInScan(3.0f, *topOverview->percentLabel, JunkFileService::moduleIndex);
        // The line under the button names what the scan looks at as the user knows it.
        const std::string home = HostPaths::homeDirectory();
        // The path goes in as URL text and is expected back as a plain path, with its space and
        // without a slash at the end. The home folder is expected in the form unresolve gives, not
        // in the one the program works with.
        bottomOverview->progress(
            URL::fileURLWithPath(home + "/Library/Caches/My Cache", true).absoluteString(), 0);
        EXPECT_EQ(bottomOverview->pathDesc->stringValue(),
                  HostPaths::unresolve(home) + "/Library/Caches/My Cache");
        shoot("junk-overview-scanning.png");
    }

    // From here the waiting reports have been delivered, so the remaining checks describe the
    // finished scan.
    waitForScan();
    // Review: the button back, both panes on the detail pair, which shows the results.
    EXPECT_EQ(bottomOverview->scanBtn->title(), "Review");
    EXPECT_TRUE(bottomOverview->scanBtn->isEnabled());
    EXPECT_FALSE(bottomOverview->pathDesc->isVisible());
    EXPECT_EQ(bottomOverview->pathDesc->stringValue(), "");
    // One unit for each category. The 3.0 fed in by hand for the picture must not push the end
    // above that count.
    EXPECT_NEAR(topOverview->per, static_cast<float>(junk().size()), 1e-3);
    EXPECT_EQ(topOverview->percentLabel->stringValue(), "100%")
        << "the last share stays until the screens change";
    EXPECT_FALSE(topOverview->animationView->isVisible());
    EXPECT_EQ(split->currentRightTopController, "Junk File Detail");
    EXPECT_EQ(split->currentRightBottomController, "Junk File Detail");
    EXPECT_EQ(RightSplitController::viewStatusDict["Junk File"], 1);
    EXPECT_EQ(topDetail->categoryTableView->numberOfRows(), static_cast<std::int64_t>(junk().size()));
    EXPECT_EQ(topDetail->categoryRow, 0);
    // The next check indexes the first category, which would be undefined on an empty table. For
    // that reason this is an ASSERT and not an EXPECT.
    ASSERT_FALSE(junk().empty());
    // Category row 0 is selected, so the outline must list exactly the files of junk()[0], one row
    // for each.
    EXPECT_EQ(topDetail->detailOutlineView->numberOfRows(),
              static_cast<std::int64_t>(junk()[0].files.size()));
    EXPECT_NE(bottomDetail->totalSize->stringValue().find(" in Total"), std::string::npos);
    EXPECT_EQ(topDetail->searchField->placeholderString(), "Search");
    shoot("junk-detail.png");
}

namespace {

// The detail pair after a scan of the sample home, the User Cache and Trash categories at hand.
class JunkFileDetailTest : public JunkFileScreensTest {
protected:
    void SetUp() override {
        JunkFileScreensTest::SetUp();
        // A failed ASSERT in the base's SetUp only leaves that function. Without this check the
        // lines below would go on with panes that may never have been made.
        if (HasFatalFailure()) return;
        chooseModule();
        bottomOverview->scan();
        waitForScan();
        const auto userCache = indexOf("User Cache"), trashed = indexOf("Trash");
        // googletest does not run the test body after a fatal failure in SetUp, so in the tests
        // cache and trash are real positions and not the zeros they start with.
        ASSERT_TRUE(userCache && trashed) << "the shipped table has the User Cache and Trash categories";
        cache = *userCache;
        trash = *trashed;
    }
    void TearDown() override {
        // The bundle is static and outlives the test. Resetting it here, and not at the end of the
        // test that sets it, also covers a test that leaves early through a failed ASSERT.
        LeftTableViewController::languageBundle.reset();
        JunkFileScreensTest::TearDown();
    }

    // Selects the row the way a user does and checks that the pane took it. A failed ASSERT
    // returns from this helper only, and the calling test carries on.
    void showCategory(std::size_t category) {
        topDetail->categoryTableView->userSelectRow(static_cast<std::int64_t>(category));
        ASSERT_EQ(topDetail->categoryRow, static_cast<std::int64_t>(category));
    }
    // The category's box on screen.
    Button* categoryBox(std::size_t category) {
        // The row is brought into view and the events are handled before its cell is asked for,
        // because the lookup needs a cell that is there. A null result is passed on, and callers
        // assert on it before they click.
        topDetail->categoryTableView->scrollRowToVisible(static_cast<std::int64_t>(category));
        QApplication::processEvents();
        CategoryCellView* cell = categoryCell(static_cast<std::int64_t>(category));
        return cell ? cell->categoryCheck.data() : nullptr;
    }
    // Unlike categoryBox, this does not scroll. For a row further down, the caller has to bring it
    // into view first.
    Button* detailBox(std::int64_t row) {
        DetailCellView* cell = detailCell(row);
        return cell ? cell->detailCheck.data() : nullptr;
    }
    // The pop-up's item with this title as shown; -1 when there is none.
    std::int64_t sortItem(const std::string& title) {
        // Compares the title as displayed, so after a change of language the caller has to pass
        // the translated word.
        const auto& items = topDetail->sortBtn->itemArray();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].title == title) return static_cast<std::int64_t>(i);
        return -1;
    }
    void chooseSort(const std::string& title) {
        // sortItem answers -1 for an unknown title. The ASSERT keeps that value from reaching
        // chooseItem.
        const std::int64_t at = sortItem(title);
        ASSERT_GE(at, 0) << "no sort item " << title;
        topDetail->sortBtn->chooseItem(at);
    }
    // Reads the list behind the outline, after search and sort, in display order. Rows that are
    // scrolled out of view are therefore included.
    std::vector<std::int64_t> shownSizes() {
        std::vector<std::int64_t> out;
        for (const auto& f : topDetail->detailDD->filterFiles)
            out.push_back(f->size);
        return out;
    }

    std::size_t cache = 0;
    std::size_t trash = 0;
};

} // namespace

TEST_F(JunkFileDetailTest, BackThenReviewShowsTheDetailPairAgainWithoutAScan) {
    bottomDetail->backBtn->performClick();
    EXPECT_EQ(split->currentRightTopController, "Junk File Overview");
    EXPECT_EQ(bottomOverview->scanBtn->title(), "Review");
    // The same button starts a scan while it reads Scan and only switches the panes while it reads
    // Review. A scanDict value of 1 after this click would mean that a new scan had begun.
    bottomOverview->scanBtn->performClick();
    EXPECT_EQ(SystemStatusService::scanDict["Junk File"], -1);
    EXPECT_EQ(split->currentRightTopController, "Junk File Detail");
}

TEST_F(JunkFileDetailTest, ACategoryBoxTicksTheCategoryWholeAndShowsItsFiles) {
    // The category must start with nothing ticked, since a click on a box that is already on would
    // turn it off and the checks below would mean nothing.
    ASSERT_EQ(junk()[trash].state, 0);
    Button* box = categoryBox(trash);
    ASSERT_NE(box, nullptr);
    box->performClick();
    EXPECT_EQ(junk()[trash].state, 1);
    for (const auto& f : junk()[trash].files)
        EXPECT_EQ(f->checked, 1) << f->name;
    // Nothing selected the Trash row beforehand. The click on the box has to move the selection as
    // well, so that the outline shows the files it ticked.
    EXPECT_EQ(topDetail->categoryRow, static_cast<std::int64_t>(trash));
    // The bar below follows.
    const auto count = Services::calculateModuleSizeAndNumber(JunkFileService::moduleIndex).second;
    EXPECT_NE(bottomDetail->selectItemNumberAndSizeLabel->stringValue().find("/" + std::to_string(count) +
                                                                             " Item Selected"),
              std::string::npos);
}

// A category's state is 1 with all its files ticked, 0 with none and -1 with some. A click on a
// mixed box has to lead to 1, not to 0.
TEST_F(JunkFileDetailTest, OneFileOffMakesTheCategoryMixedAndItsBoxTurnsItOnAgain) {
    Button* box = categoryBox(trash);
    ASSERT_NE(box, nullptr);
    box->performClick();
    ASSERT_EQ(junk()[trash].state, 1);
    // Row 0 belongs to the Trash here, because the click on the category's box also selected that
    // category.
    ASSERT_NE(detailBox(0), nullptr);
    detailBox(0)->performClick();
    EXPECT_EQ(junk()[trash].state, -1);
    // Asked for again instead of keeping the earlier pointer, which is only good for as long as
    // the table keeps that cell.
    box = categoryBox(trash);
    ASSERT_NE(box, nullptr);
    box->performClick();
    EXPECT_EQ(junk()[trash].state, 1);
}

TEST_F(JunkFileDetailTest, SearchListsTheMatchingFilesInAnyCaseAndStaysForTheNextCategory) {
    showCategory(cache);
    // Typed in capitals while the names hold the text in small letters, so a search that minds
    // case would find nothing and fail the next ASSERT.
    topDetail->searchField->typeText("COM.APPLE");
    std::vector<std::string> shown;
    for (const auto& f : topDetail->detailDD->filterFiles)
        shown.push_back(f->name);
    ASSERT_FALSE(shown.empty());
    for (const auto& n : shown)
        EXPECT_NE(n.find("com.apple"), std::string::npos) << n;
    // Some files must have been left out. Otherwise a search that filters nothing could pass.
    EXPECT_LT(shown.size(), junk()[cache].files.size());

    // Another category, the same text.
    showCategory(trash);
    std::size_t matching = 0;
    for (const auto& f : junk()[trash].files) {
        // The expected count is worked out here without the pane's own search. The lambda takes an
        // unsigned char because std::tolower is undefined for negative values, which a plain char
        // may hold in a name outside ASCII.
        std::string name = f->name;
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        matching += name.find("com.apple") != std::string::npos;
    }
    EXPECT_EQ(topDetail->detailDD->filterFiles.size(), matching);
    EXPECT_LT(matching, junk()[trash].files.size());
    showCategory(cache);
    topDetail->searchField->typeText("");
    EXPECT_EQ(topDetail->detailDD->filterFiles.size(), junk()[cache].files.size());
}

TEST_F(JunkFileDetailTest, SortBySizeLargestFirstAndATickKeepsTheOrder) {
    showCategory(cache);
    chooseSort("Size");
    // The key and the direction are two choices in one pop-up. Choosing the direction must leave
    // the key as it is.
    chooseSort("Descending");
    const auto sorted = shownSizes();
    ASSERT_GT(sorted.size(), 1u);
    // Read backwards, the sizes must not fall: 5, 3, 3 becomes 3, 3, 5, which counts as sorted, so
    // equal sizes are allowed. A single row would pass whatever the order, hence the check before
    // this.
    EXPECT_TRUE(std::is_sorted(sorted.rbegin(), sorted.rend()));
    ASSERT_NE(detailBox(0), nullptr);
    detailBox(0)->performClick();
    EXPECT_EQ(shownSizes(), sorted);
}

TEST_F(JunkFileDetailTest, ThePopUpSpeaksTheInterfaceLanguageAndStillSorts) {
    showCategory(cache);
    chooseSort("Size");
    LeftTableViewController::languageBundle = screens::languageFolder("de");
    // Called by hand because setting the bundle changes no titles by itself. The pane takes up the
    // new language as it appears.
    topDetail->viewWillAppear();
    const std::string size = LeftTableViewController::localizedString("Size");
    ASSERT_NE(size, "Size") << "the German table names the key";
    EXPECT_GE(sortItem(size), 0);
    // Only the direction is chosen in German. The rows come out by size only if the key chosen
    // under its English title has survived the change.
    chooseSort(LeftTableViewController::localizedString("Descending"));
    const auto sorted = shownSizes();
    ASSERT_GT(sorted.size(), 1u);
    EXPECT_TRUE(std::is_sorted(sorted.rbegin(), sorted.rend()));
}

TEST_F(JunkFileDetailTest, SelectAllOverTheOutlineTakesTheShownFilesOnly) {
    showCategory(cache);
    // A file position of -1 addresses the whole category, so every file in the cache starts out
    // ticked, whatever the scan left.
    AppModuleService::updateState(1, JunkFileService::moduleIndex, static_cast<std::int64_t>(cache), -1, -1);
    topDetail->searchField->typeText("Google");
    ASSERT_EQ(topDetail->detailDD->filterFiles.size(), 1u);
    // The click flips the box, so it is set to on first to make the click mean off.
    topDetail->selectAllDetailBtn->setState(StateOn);
    topDetail->selectAllDetailBtn->performClick();
    EXPECT_EQ(topDetail->selectAllDetailBtn->title(), "Select All");
    // Only the one shown row loses its tick. The files hidden by the search keep theirs, which
    // leaves the category mixed.
    for (const auto& f : junk()[cache].files)
        EXPECT_EQ(f->checked, f->name == "Google" ? 0 : 1) << f->name;
    EXPECT_EQ(junk()[cache].state, -1);
    topDetail->searchField->typeText("");
}

// The outline's select-all box reads what the rows it shows hold, however they came to it: on once
// every row is ticked, mixed while some are, off again with none.
TEST_F(JunkFileDetailTest, TheSelectAllBoxFollowsTheTicksOfTheShownRows) {
    showCategory(trash);
    const std::int64_t rows = static_cast<std::int64_t>(junk()[trash].files.size());
    // With a single row the first tick would take the box straight to on, and the mixed state
    // would never be seen.
    ASSERT_GT(rows, 1);
    Button* all = topDetail->selectAllDetailBtn;
    EXPECT_EQ(all->state(), StateOff);
    for (std::int64_t row = 0; row < rows; ++row) {
        topDetail->detailOutlineView->scrollRowToVisible(row);
        QApplication::processEvents();
        ASSERT_NE(detailBox(row), nullptr) << row;
        detailBox(row)->performClick();
        // With three rows the box reads mixed, mixed, on.
        EXPECT_EQ(all->state(), row + 1 == rows ? StateOn : StateMixed) << row;
    }
    EXPECT_EQ(all->title(), "Deselect All");
    // Ticked through the category's own box, the same, whatever the scan left ticked.
    showCategory(cache);
    // The box states and the category states use the same three numbers, so they can be compared
    // directly.
    EXPECT_EQ(all->state(), junk()[cache].state);
    // One click should do from mixed or off. The limit of two ends the loop even if the box does
    // not respond, and the ASSERT below then reports it.
    for (int clicks = 0; clicks < 2 && junk()[cache].state != 1; ++clicks) {
        Button* box = categoryBox(cache);
        ASSERT_NE(box, nullptr);
        box->performClick();
    }
    ASSERT_EQ(junk()[cache].state, 1);
    EXPECT_EQ(all->state(), StateOn);
    // A click on the box now takes every shown row off.
    all->performClick();
    EXPECT_EQ(junk()[cache].state, 0);
    EXPECT_EQ(all->state(), StateOff);
    EXPECT_EQ(all->title(), "Select All");
}

TEST_F(JunkFileScreensTest, CleanConfirmsRemovesTheTickedRowsAndEndsOnCleanDone) {
    chooseModule();
    bottomOverview->scan();
    waitForScan();

    // Declining changes nothing.
    answer = alertSecondButtonReturn;
    // Kept to show that a declined clean leaves the figures alone.
    const std::string total = bottomDetail->totalSize->stringValue();
    bottomDetail->cleanBtn->performClick();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Confirmation");
    EXPECT_EQ(alerts[0].informative, "Are you sure to delete selected files?");
    EXPECT_TRUE(bottomDetail->cleanBtn->isEnabled());
    EXPECT_EQ(bottomDetail->totalSize->stringValue(), total);

    // What is ticked: the table's own ticks.
    std::vector<std::string> gone, kept;
    std::int64_t goneBytes = 0;
    // The paths are noted before the clean, because afterwards the removed rows are no longer in
    // the table to ask. Anything but a full tick counts as kept.
    for (const Category& c : junk())
        for (const auto& f : c.files)
            (f->checked == 1 ? gone : kept).push_back(f->url.path());
    for (const Category& c : junk())
        for (const auto& f : c.files)
            if (f->checked == 1) goneBytes += f->size;
    // Both lists need entries, or the disk checks at the end would pass without having looked at
    // anything.
    ASSERT_FALSE(gone.empty());
    ASSERT_FALSE(kept.empty());

    answer = alertFirstButtonReturn;
    // The end of the clean reaches the screens through the main queue, which is not drained until
    // drainUntil below. The checks in between therefore see a clean still under way, even if the
    // files are already gone.
    bottomDetail->cleanBtn->performClick();
    // While the clean runs: both buttons off, Re-Scan and the overview's scan refused.
    EXPECT_FALSE(bottomDetail->cleanBtn->isEnabled());
    EXPECT_FALSE(bottomDetail->reScanBtn->isEnabled());
    EXPECT_EQ(bottomDetail->totalSize->stringValue(), "Cleaning…");
    EXPECT_EQ(bottomDetail->cleanProgressLabel->stringValue(), "0% · Items removed: 0");
    EXPECT_TRUE(ModuleCleanService::isCleaning(JunkFileService::moduleIndex));
    // A direct call goes past the button, so this tests the refusal in scan() itself.
    bottomOverview->scan();
    EXPECT_EQ(SystemStatusService::scanDict["Junk File"], -1) << "no scan while the module is cleaned";

    ASSERT_TRUE(MainQueue::drainUntil([&] { return split->currentRightTopController == "cleanDoneView"; },
                                      std::chrono::seconds(30)));
    QApplication::processEvents();
    EXPECT_EQ(RightTopCleanDoneViewController::moduleIndex, JunkFileService::moduleIndex);
    EXPECT_EQ(RightTopCleanDoneViewController::cleanSize, goneBytes);
    EXPECT_TRUE(bottomDetail->cleanBtn->isEnabled());
    EXPECT_EQ(bottomDetail->cleanBtn->title(), "Clean");
    // The two alerts are the two confirmations, one declined and one accepted. A third would be a
    // report of a failure.
    EXPECT_EQ(alerts.size(), 2u) << "nothing failed, nothing more to say";
    for (const auto& p : gone)
        EXPECT_FALSE(onDisk(p)) << p;
    for (const auto& p : kept)
        EXPECT_TRUE(onDisk(p)) << p;
    // Every remaining tick is off and the category box reads select-all again.
    for (const Category& c : junk())
        for (const auto& f : c.files)
            EXPECT_EQ(f->checked, 0) << f->name;
    EXPECT_EQ(topDetail->selectCategoryBtn->state(), StateOff);
    EXPECT_NE(bottomDetail->selectItemNumberAndSizeLabel->stringValue().find("/0 Item Selected"),
              std::string::npos);
    shoot("junk-clean-done.png");

    // Back returns to the detail pair, showing what is left.
    ViewController* cleanDoneBar =
        split->rightBottomController->child(RightSplitController::tabChildrenDict.at("cleanDoneView"));
    ASSERT_NE(cleanDoneBar, nullptr);
    cleanDoneBar->view();
    // Passing false leaves the clean-done pair for the detail pair of the given module.
    split->cleanDoneViewTransition(false, RightTopCleanDoneViewController::moduleIndex, 0, 0);
    EXPECT_EQ(split->currentRightTopController, "Junk File Detail");
}

TEST_F(JunkFileScreensTest, ACleanThatLeavesItemsBehindSaysSo) {
    chooseModule();
    bottomOverview->scan();
    waitForScan();
    bottomDetail->viewWillAppear();

    // The end of a clean is handed in directly, so no file is touched: failed, two items left, 3
    // removed, 3000 bytes freed. The message counts the items left, while the clean-done screen
    // still gets the 3000.
    bottomDetail->done(false, {"file:///a", "file:///b"}, 3, 3000);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].informative, "Items that could not be removed: 2");
    EXPECT_EQ(split->currentRightTopController, "cleanDoneView");
    EXPECT_EQ(RightTopCleanDoneViewController::cleanSize, 3000);

    split->cleanDoneViewTransition(false, JunkFileService::moduleIndex, 0, 0);
    // Here the message is shown as it was passed, and the 10 bytes replace the 3000 of the first
    // part.
    bottomDetail->installErrorAndDeleteFile("Warden could not be installed.", 1, 10);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].informative, "Warden could not be installed.");
    EXPECT_EQ(RightTopCleanDoneViewController::cleanSize, 10);
}

TEST_F(JunkFileScreensTest, ACleanRefusedBecauseAScanRunsSaysSoAndStays) {
    chooseModule();
    bottomOverview->scan();
    waitForScan();
    ASSERT_EQ(split->currentRightTopController, "Junk File Detail");
    const std::string total = bottomDetail->totalSize->stringValue();
    // A scan of the module started elsewhere (the dashboard's) is still running.
    ASSERT_TRUE(ModuleCleanService::beginScan(JunkFileService::moduleIndex));
    answer = alertFirstButtonReturn;
    bottomDetail->cleanBtn->performClick();
    MainQueue::drain();
    QApplication::processEvents();
    // Given back before the checks, since a failed ASSERT would leave the test with the module
    // still marked as scanning for those that follow.
    ModuleCleanService::endScan(JunkFileService::moduleIndex);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].informative, "The scan is still running. Clean when it has finished.");
    EXPECT_EQ(split->currentRightTopController, "Junk File Detail");
    EXPECT_TRUE(bottomDetail->cleanBtn->isEnabled());
    EXPECT_TRUE(bottomDetail->reScanBtn->isEnabled());
    EXPECT_EQ(bottomDetail->totalSize->stringValue(), total);
}

TEST_F(JunkFileScreensTest, ScanEndingElsewhereAndTheDashboardsEnd) {
    // Never shown: the dashboard's end only records the state; the first showing reads Review.
    bottomOverview->systemScanDone();
    EXPECT_EQ(SystemStatusService::scanDict["Junk File"], -1);
    EXPECT_FALSE(bottomOverview->hasShow);
    chooseModule();
    EXPECT_EQ(bottomOverview->scanBtn->title(), "Review");

    // A scan that ends while another module is on display leaves the panes there.
    left->moduleView->userSelectRow(3);
    QApplication::processEvents();
    ASSERT_EQ(split->currentRightTopController, "Clutter Overview");
    // Started directly, because the Junk File panes are not on display. The ring's sublayers show
    // the animation running and, once they are gone, stopped.
    bottomOverview->scan();
    EXPECT_TRUE(topOverview->animationView->sublayers().size() > 0);
    waitForScan();
    EXPECT_EQ(split->currentRightTopController, "Clutter Overview");
    EXPECT_EQ(bottomOverview->scanBtn->title(), "Review");
    EXPECT_TRUE(topOverview->animationView->sublayers().empty());
}
