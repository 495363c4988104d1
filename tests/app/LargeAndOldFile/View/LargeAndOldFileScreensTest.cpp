// The four LargeAndOld File screens in the real frame, offscreen, over the sample home: Scan,
// Scanning and Review, the ticks of a file listed in a size and an age category, select-all over a
// search, the clean with its confirmation and the clean-done pair, and the figures that count such
// a file once. Screenshots of each screen go to the build folder.

#include "app/AppModuleService.hpp"
#include "app/Controller/Left/LeftTableViewController.hpp"
#include "app/Controller/MainStoryboard.hpp"
#include "app/Controller/Right/Bottom/LargeAndOldFile/LargeAndOldFileBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/LargeAndOldFile/LargeAndOldFileBottomOverViewController.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/CleanDone/RightTopCleanDoneViewController.hpp"
#include "app/Controller/Right/Top/LargeAndOldFile/LargeAndOldFileTopDetailController.hpp"
#include "app/Controller/Right/Top/LargeAndOldFile/LargeAndOldFileTopOverviewController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"
#include "app/Controller/RootViewController.hpp"
#include "app/Controller/mainWindowController.hpp"
#include "app/LargeAndOldFile/LargeAndOldFileService.hpp"
#include "app/ModuleCleanService.hpp"
#include "app/SystemStatus/SystemStatusService.hpp"
#include "app/View/CategoryCellView.hpp"
#include "app/View/CategoryDD.hpp"
#include "app/View/DetailCellView.hpp"
#include "app/View/DetailDD.hpp"
#include "app/View/ScanAnimationView.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/OutlineView.hpp"
#include "platform/appkit/SearchField.hpp"
#include "platform/appkit/TabViewController.hpp"
#include "platform/appkit/TableView.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "tests/app/View/ModuleScreensFixture.hpp"
#include "tests/app/View/ScreensSupport.hpp"
#include "tests/support/SampleHome.hpp"
#include "tests/support/TempRoot.hpp"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;
using S = LargeAndOldFileService;

namespace {

constexpr std::size_t over100M = 0, over5M = 1, year = 2, month = 3;

std::vector<Category>& lao() {
    return *AppModuleService::appModules()[S::moduleIndex].categories;
}

std::shared_ptr<FolderInfo> fileIn(std::size_t category, const std::string& name) {
    for (const auto& f : lao()[category].files)
        if (f->name == name) return f;
    ADD_FAILURE() << "no " << name << " in category " << category;
    return nullptr;
}

class LargeAndOldFileScreensTest
    : public screens::ModuleScreens<LargeAndOldFileTopOverviewController, LargeAndOldFileTopDetailController,
                                    LargeAndOldFileBottomOverViewController,
                                    LargeAndOldFileBottomDetailController> {
protected:
    LargeAndOldFileScreensTest() : ModuleScreens(S::moduleIndex, "LargeAndOld File", 1000, 660) {}
};

const std::string iso = "ubuntu-20.04-desktop-amd64.iso";        // over 100 MiB and over a year old
const std::string movie = "Family Trip 2019.mov";                // over 5 MiB and over a year old
const std::string recording = "Screen Recording 2024-03-02.mov"; // over 5 MiB only

} // namespace

TEST_F(LargeAndOldFileScreensTest, ScanScanningReviewAndTheDetailPair) {
    chooseModule();
    EXPECT_EQ(split->currentRightTopController, "LargeAndOld File Overview");
    EXPECT_EQ(bottomOverview->scanBtn->title(), "Scan");
    EXPECT_FALSE(topOverview->percentLabel->isVisible());
    EXPECT_TRUE(topOverview->imageViews->isVisible());
    EXPECT_EQ(topOverview->titleLabel->stringValue(),
              LeftTableViewController::localizedString("LargeAndOld File"));
    EXPECT_EQ(bottomOverview->getLargeAndOldFileOverViewController(), topOverview);
    shoot("lao-overview.png");

    bottomOverview->scanBtn->performClick();
    EXPECT_EQ(SystemStatusService::scanDict["LargeAndOld File"], 1);
    EXPECT_EQ(bottomOverview->scanBtn->title(), "Scanning");
    EXPECT_FALSE(bottomOverview->scanBtn->isEnabled());
    EXPECT_TRUE(topOverview->percentLabel->isVisible());
    EXPECT_TRUE(topOverview->animationView->isVisible());
    // Coming back to the screen while it scans shows the ring again.
    topOverview->viewWillAppear();
    EXPECT_TRUE(topOverview->animationView->isVisible());
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 700)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        topOverview->percentChangeInScan(0.4f, *topOverview->percentLabel, S::moduleIndex);
        EXPECT_EQ(topOverview->percentLabel->stringValue(), "40%");
        shoot("lao-overview-scanning.png");
    }

    waitForScan();
    // The walk's steps add up to the whole scan.
    EXPECT_NEAR(topOverview->per, 1.0f, 1e-4);
    EXPECT_EQ(bottomOverview->scanBtn->title(), "Review");
    EXPECT_EQ(split->currentRightTopController, "LargeAndOld File Detail");
    EXPECT_EQ(split->currentRightBottomController, "LargeAndOld File Detail");
    EXPECT_EQ(topDetail->categoryTableView->numberOfRows(), 4);
    EXPECT_EQ(topDetail->detailOutlineView->numberOfRows(),
              static_cast<std::int64_t>(lao()[over100M].files.size()));
    for (const Category& c : lao())
        EXPECT_FALSE(c.files.empty()) << c.title;
    // The total counts a file listed twice once.
    std::int64_t sum = 0;
    for (const Category& c : lao())
        sum += c.size;
    ASSERT_LT(S::totalSize(), sum);
    EXPECT_EQ(bottomDetail->totalSize->stringValue(), bytes(S::totalSize()) + " in Total");
    EXPECT_EQ(selectedLabel(), bytes(0) + "/0 Item Selected");
    showCategory(over5M);
    shoot("lao-detail.png");

    // Back and Re-Scan return to the overview; Re-Scan starts the walk again.
    bottomDetail->reScanBtn->performClick();
    EXPECT_EQ(split->currentRightTopController, "LargeAndOld File Overview");
    EXPECT_EQ(SystemStatusService::scanDict["LargeAndOld File"], 1);
    waitForScan();
    EXPECT_EQ(split->currentRightTopController, "LargeAndOld File Detail");
}

TEST_F(LargeAndOldFileScreensTest, AFileTickKeepsItsCopyInStepAndCountsOnce) {
    scanToDetail();
    const auto large = fileIn(over100M, iso);
    const auto old = fileIn(year, iso);
    ASSERT_TRUE(large && old);
    ASSERT_NE(large, old);

    Button* box = detailBox(iso);
    ASSERT_NE(box, nullptr);
    box->performClick();
    // The clicked row at once, its copy once the main queue has run.
    EXPECT_EQ(large->checked, 1);
    EXPECT_EQ(old->checked, 0);
    settle([&] { return old->checked == 1; });
    EXPECT_EQ(old->checked, 1);
    EXPECT_EQ(lao()[over100M].state, -1);
    EXPECT_EQ(lao()[year].state, lao()[year].files.size() == 1 ? 1 : -1);
    // The category table shows both recomputed states.
    EXPECT_EQ(topDetail->categoryDD->categories[year].state, lao()[year].state);
    EXPECT_EQ(selectedLabel(), bytes(large->size) + "/1 Item Selected");

    box = detailBox(iso);
    ASSERT_NE(box, nullptr);
    box->performClick();
    settle([&] { return old->checked == 0; });
    EXPECT_EQ(large->checked, 0);
    EXPECT_EQ(old->checked, 0);
    EXPECT_EQ(selectedLabel(), bytes(0) + "/0 Item Selected");

    // A file listed once: only it changes.
    showCategory(over5M);
    box = detailBox(recording);
    ASSERT_NE(box, nullptr);
    box->performClick();
    settle();
    std::int64_t ticked = 0;
    for (const Category& c : lao())
        for (const auto& f : c.files)
            ticked += f->checked;
    EXPECT_EQ(ticked, 1);
}

// A file shows one tick wherever it is listed, whichever box ticked it: a category's box ticks
// its files' copies in the other categories too, and takes them off again.
TEST_F(LargeAndOldFileScreensTest, ACategoryTickReachesTheCopiesInOtherCategories) {
    scanToDetail();
    const auto copy = fileIn(year, iso);
    ASSERT_TRUE(copy);
    for (const std::int64_t want : {1, 0}) {
        Button* box = categoryBox(over100M);
        ASSERT_NE(box, nullptr);
        box->performClick();
        settle([&] { return copy->checked == want; });
        for (const auto& f : lao()[over100M].files)
            EXPECT_EQ(f->checked, want) << f->name;
        EXPECT_EQ(copy->checked, want);
        // Only the copies of the ticked files in the other categories.
        for (const std::size_t other : {over5M, year, month})
            for (const auto& f : lao()[other].files) {
                bool listed = false;
                for (const auto& g : lao()[over100M].files)
                    listed = listed || g->url.absoluteString() == f->url.absoluteString();
                EXPECT_EQ(f->checked, listed ? want : 0) << f->name;
            }
        EXPECT_EQ(lao()[year].state, want ? (lao()[year].files.size() == 1 ? 1 : -1) : 0);
        // The category table shows the copies' category's new state.
        EXPECT_EQ(topDetail->categoryDD->categories[year].state, lao()[year].state);
        auto* cell = dynamic_cast<CategoryCellView*>(topDetail->categoryTableView->view(year));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->categoryCheck->state(), lao()[year].state);
        // Each file counted once.
        std::int64_t bytesTicked = 0;
        for (const auto& f : lao()[over100M].files)
            bytesTicked += want ? f->size : 0;
        EXPECT_EQ(selectedLabel(), bytes(bytesTicked) + "/" +
                                       std::to_string(want ? lao()[over100M].files.size() : 0) +
                                       " Item Selected");
    }
}

TEST_F(LargeAndOldFileScreensTest, SelectAllTakesTheShownFilesAndTheirCopies) {
    scanToDetail();
    showCategory(over5M);
    // The layout's title until the first click, also when the screen comes back.
    EXPECT_EQ(topDetail->selectAllDetailBtn->title(), "Select All");
    topDetail->searchField->typeText(".MOV");
    std::set<std::string> shown;
    for (const auto& f : topDetail->detailDD->filterFiles)
        shown.insert(f->name);
    ASSERT_TRUE(shown.count(movie) && shown.count(recording));
    ASSERT_LT(shown.size(), lao()[over5M].files.size());

    topDetail->selectAllDetailBtn->setState(StateOff);
    topDetail->selectAllDetailBtn->performClick();
    settle([&] { return fileIn(year, movie)->checked == 1; });
    EXPECT_EQ(topDetail->selectAllDetailBtn->title(), "Deselect All");
    for (const auto& f : lao()[over5M].files)
        EXPECT_EQ(f->checked, shown.count(f->name) ? 1 : 0) << f->name;
    EXPECT_EQ(fileIn(year, movie)->checked, 1);
    for (const auto& f : lao()[year].files)
        if (!shown.count(f->name)) {
            EXPECT_EQ(f->checked, 0) << f->name;
        }
    std::int64_t expected = 0;
    for (const auto& f : lao()[over5M].files)
        if (shown.count(f->name)) expected += f->size;
    EXPECT_EQ(selectedLabel(), bytes(expected) + "/" + std::to_string(shown.size()) + " Item Selected");

    topDetail->viewWillAppear();
    EXPECT_EQ(topDetail->selectAllDetailBtn->title(), "Deselect All");
    topDetail->searchField->typeText("");
}

TEST_F(LargeAndOldFileScreensTest, CleanKeepsTheBarsTextsRemovesEachFileOnceAndEndsOnCleanDone) {
    scanToDetail();
    bottomDetail->viewWillAppear();
    // Declining: nothing changes.
    answer = alertSecondButtonReturn;
    bottomDetail->cleanBtn->performClick();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Confirmation");
    EXPECT_EQ(alerts[0].informative, "Are you sure to delete selected files?");
    EXPECT_TRUE(bottomDetail->cleanBtn->isEnabled());
    EXPECT_TRUE(bottomDetail->reScanBtn->isEnabled());

    // The iso in both of its categories, and the whole "Over 5 MB" category, whose old movie keeps
    // an unticked copy among the old files.
    detailBox(iso)->performClick();
    settle([&] { return fileIn(year, iso)->checked == 1; });
    categoryBox(over5M)->performClick();
    settle();
    const auto isoFile = fileIn(over100M, iso);
    std::set<std::string> gone;
    std::int64_t goneBytes = 0;
    for (const Category& c : lao())
        for (const auto& f : c.files)
            if (f->checked == 1 && gone.insert(f->url.path()).second) goneBytes += f->size;
    ASSERT_EQ(selectedLabel(), bytes(goneBytes) + "/" + std::to_string(gone.size()) + " Item Selected");
    answer = alertFirstButtonReturn;
    bottomDetail->cleanBtn->performClick();
    // While the clean runs the bar keeps its button texts and tells how far the clean is; only
    // Re-Scan and Clean are off.
    EXPECT_FALSE(bottomDetail->cleanBtn->isEnabled());
    EXPECT_FALSE(bottomDetail->reScanBtn->isEnabled());
    EXPECT_TRUE(bottomDetail->backBtn->isEnabled());
    EXPECT_EQ(bottomDetail->cleanBtn->title(), "Clean");
    EXPECT_EQ(bottomDetail->totalSize->stringValue(), bytes(S::totalSize()) + " in Total");
    EXPECT_EQ(bottomDetail->cleanProgressLabel->stringValue().rfind("0% · ", 0), 0u)
        << bottomDetail->cleanProgressLabel->stringValue();

    ASSERT_TRUE(MainQueue::drainUntil([&] { return split->currentRightTopController == "cleanDoneView"; },
                                      std::chrono::seconds(30)));
    QApplication::processEvents();
    EXPECT_EQ(alerts.size(), 2u) << "nothing failed, nothing more to say";
    EXPECT_EQ(RightTopCleanDoneViewController::moduleIndex, S::moduleIndex);
    EXPECT_EQ(RightTopCleanDoneViewController::cleanSize, goneBytes);
    for (const auto& p : gone)
        EXPECT_FALSE(onDisk(p)) << p;
    // No row names a removed file; the total and the selection agree.
    for (const Category& c : lao())
        for (const auto& f : c.files) {
            EXPECT_FALSE(gone.count(f->url.path())) << f->name;
            EXPECT_EQ(f->checked, 0) << f->name;
            EXPECT_TRUE(onDisk(f->url.path())) << f->name;
        }
    EXPECT_TRUE(bottomDetail->cleanBtn->isEnabled());
    EXPECT_TRUE(bottomDetail->reScanBtn->isEnabled());
    EXPECT_EQ(bottomDetail->totalSize->stringValue(), bytes(S::totalSize()) + " in Total");
    EXPECT_EQ(selectedLabel(), bytes(0) + "/0 Item Selected");
    EXPECT_FALSE(onDisk(isoFile->url.path()));
    shoot("lao-clean-done.png");
}

// Items left because they changed since the scan are told apart from those that could not go.
TEST_F(LargeAndOldFileScreensTest, ItemsLeftBecauseTheyChangedSinceTheScanAreSaidApart) {
    scanToDetail();
    bottomDetail->viewWillAppear();
    bottomDetail->changedSinceScan({"file:///b"});
    bottomDetail->done(false, {"file:///a", "file:///b"}, 1, 1000);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].informative,
              "Items that could not be removed: 1\nItems left in place because they, or "
              "the copy kept of them, changed since the scan: 1");
    bottomDetail->changedSinceScan({"file:///b"});
    bottomDetail->done(false, {"file:///b"}, 1, 1000);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].informative,
              "Items left in place because they, or the copy kept of them, changed since the scan: 1");
}

TEST_F(LargeAndOldFileScreensTest, ACleanThatLeavesItemsBehindSaysSoAndCountsWhatWent) {
    scanToDetail();
    bottomDetail->viewWillAppear();
    bottomDetail->done(false, {"file:///a"}, 2, 2000);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].informative, "Items that could not be removed: 1");
    EXPECT_EQ(split->currentRightTopController, "cleanDoneView");
    EXPECT_EQ(RightTopCleanDoneViewController::cleanSize, 2000);

    split->cleanDoneViewTransition(false, S::moduleIndex, 0, 0);
    EXPECT_EQ(split->currentRightTopController, "LargeAndOld File Detail");
    bottomDetail->installErrorAndDeleteFile("Warden could not be installed.", 1, 10);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].informative, "Warden could not be installed.");
    EXPECT_EQ(RightTopCleanDoneViewController::cleanSize, 10);
}

TEST_F(LargeAndOldFileScreensTest, ACleanEndingWhileAnotherModuleIsShownKeepsTheTicks) {
    scanToDetail();
    categoryBox(month)->performClick();
    settle();
    left->moduleView->userSelectRow(3);
    QApplication::processEvents();
    ASSERT_EQ(split->currentRightTopController, "Clutter Overview");
    bottomDetail->done(true, {}, 0, 0);
    EXPECT_EQ(split->currentRightTopController, "Clutter Overview");
    EXPECT_TRUE(bottomDetail->cleanBtn->isEnabled());
    EXPECT_EQ(lao()[month].state, 1);
}

// With the global queue busy, the ISO unticked in "Over 100 MB" is still ticked in "Older than a
// year" when Clean is clicked: the clean takes the ticks as the user gave them, and the ISO stays.
TEST_F(LargeAndOldFileScreensTest, ACleanClickedBeforeATickReachedTheCopiesTakesTheTickGiven) {
    scanToDetail();
    bottomDetail->viewWillAppear();
    const auto large = fileIn(over100M, iso);
    const auto old = fileIn(year, iso);
    ASSERT_TRUE(large && old);
    detailBox(iso)->performClick();
    settle([&] { return old->checked == 1; });
    showCategory(over5M);
    detailBox(recording)->performClick();
    settle();
    const std::string recordingPath = fileIn(over5M, recording)->url.path();
    showCategory(over100M);

    ASSERT_NO_FATAL_FAILURE(cleanRightAfterUnticking(*large, *old, "the copy"));
    EXPECT_TRUE(onDisk(large->url.path()));
    EXPECT_FALSE(onDisk(recordingPath));
}
