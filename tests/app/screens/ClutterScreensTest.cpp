// The four Clutter screens in the real frame, offscreen, over the sample home: Scan, Scanning and
// Review, the detail pair with its three categories, search and sort over the outline, the
// percent that ends at the whole scan, and cleans run from the screens: what is ticked goes, what
// is not stays, every category stays, and what could not go is told. Screenshots of the overview
// and the detail go to the build folder.

#include "app/AppModuleService.hpp"
#include "app/ApplicationJunkService.hpp"
#include "app/CategoryCellView.hpp"
#include "app/CategoryDD.hpp"
#include "app/Controller/Left/LeftTableViewController.hpp"
#include "app/Controller/MainStoryboard.hpp"
#include "app/Controller/Right/Bottom/Clutter/ClutterBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/Clutter/ClutterBottomOverViewController.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/CleanDone/RightTopCleanDoneViewController.hpp"
#include "app/Controller/Right/Top/Clutter/ClutterTopDetailController.hpp"
#include "app/Controller/Right/Top/Clutter/ClutterTopOverviewController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"
#include "app/Controller/RootViewController.hpp"
#include "app/Controller/mainWindowController.hpp"
#include "app/DetailCellView.hpp"
#include "app/DetailDD.hpp"
#include "app/ModuleCleanService.hpp"
#include "app/ScanAnimationView.hpp"
#include "app/SystemStatusService.hpp"
#include "app/UIUtil.hpp"
#include "platform/appkit/Box.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/OutlineView.hpp"
#include "platform/appkit/PopUpButton.hpp"
#include "platform/appkit/ProgressIndicator.hpp"
#include "platform/appkit/SearchField.hpp"
#include "platform/appkit/TabViewController.hpp"
#include "platform/appkit/TableView.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "tests/app/CleanSupport.hpp"
#include "tests/app/screens/ModuleScreensFixture.hpp"
#include "tests/app/screens/ScreensSupport.hpp"
#include "tests/support/SampleHome.hpp"
#include "tests/support/ScopedEnvironment.hpp"
#include "tests/support/TempRoot.hpp"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using S = ApplicationJunkService;

namespace {

constexpr std::size_t mail = 0, backups = 1, languages = 2;

std::vector<Category>& clutter() {
    return *AppModuleService::appModules()[S::moduleIndex].categories;
}

class ClutterScreensTest
    : public screens::ModuleScreens<ClutterTopOverviewController, ClutterTopDetailController,
                                    ClutterBottomOverViewController, ClutterBottomDetailController> {
protected:
    ClutterScreensTest() : ModuleScreens(S::moduleIndex, "Clutter", 1000, 660) {}
    // A user of English only, whatever the machine is set to.
    ScopedEnvironment env{{"LANGUAGE", "LC_ALL", "LC_MESSAGES"}, {{"LANG", "en_US.UTF-8"}}};

    std::shared_ptr<FolderInfo> application(const std::string& name) {
        for (const auto& app : clutter()[languages].files)
            if (app->name == name) return app;
        ADD_FAILURE() << name << " is not offered";
        return nullptr;
    }
    // The box of a localisation folder, its application opened in the outline.
    Button* childBox(const std::shared_ptr<FolderInfo>& app, std::size_t child) {
        OutlineView& outline = *topDetail->detailOutlineView;
        outline.expandItem(OutlineItem::of(app));
        const std::int64_t row = outline.row(OutlineItem::of(app->children.at(child)));
        if (row < 0) return nullptr;
        outline.scrollRowToVisible(row);
        QApplication::processEvents();
        auto* cell = dynamic_cast<DetailCellView*>(outline.view(row));
        return cell ? cell->detailCheck.data() : nullptr;
    }
    // What the module table holds ticked, each row once: the rows without children and the
    // localisation folders, with the bytes they hold.
    struct Ticks {
        std::vector<std::string> on, off;
        std::int64_t bytes = 0;
    };
    Ticks ticks() {
        Ticks t;
        auto add = [&t](const FolderInfo& row) {
            (row.checked == 1 ? t.on : t.off).push_back(row.url.path());
            if (row.checked == 1) t.bytes += row.size;
        };
        for (const Category& c : clutter())
            for (const auto& row : c.files) {
                if (row->children.empty()) add(*row);
                for (const auto& child : row->children)
                    add(*child);
            }
        return t;
    }
    void cleanAndWait() {
        answer = alertFirstButtonReturn;
        bottomDetail->cleanBtn->performClick();
        EXPECT_FALSE(bottomDetail->cleanBtn->isEnabled());
        EXPECT_FALSE(bottomDetail->reScanBtn->isEnabled());
        // The bar keeps its Clean title while it cleans; the slim bar tells how far it is.
        EXPECT_EQ(bottomDetail->cleanBtn->title(), "Clean");
        EXPECT_FALSE(bottomDetail->cleanProgressBar->isHidden());
        ASSERT_TRUE(MainQueue::drainUntil([&] { return split->currentRightTopController == "cleanDoneView"; },
                                          std::chrono::seconds(30)));
        QApplication::processEvents();
        EXPECT_TRUE(bottomDetail->cleanBtn->isEnabled());
        EXPECT_EQ(bottomDetail->cleanBtn->title(), "Clean");
        EXPECT_TRUE(bottomDetail->cleanProgressBar->isHidden());
    }
};

} // namespace

TEST_F(ClutterScreensTest, ScanReviewAndTheDetailPair) {
    chooseModule();
    EXPECT_EQ(split->currentRightTopController, "Clutter Overview");
    EXPECT_EQ(bottomOverview->scanBtn->title(), "Scan");
    shoot("clutter-overview.png");

    bottomOverview->scanBtn->performClick();
    EXPECT_EQ(SystemStatusService::scanDict["Clutter"], 1);
    EXPECT_FALSE(bottomOverview->scanBtn->isEnabled());
    EXPECT_EQ(bottomOverview->scanBtn->title(), "Scanning");
    EXPECT_TRUE(topOverview->percentLabel->isVisible());
    EXPECT_FALSE(topOverview->imageViews->isVisible());
    {
        // For the picture: the ring a moment into its turn, the first finder's share and its line.
        // The scan's own reports wait on the main queue, which only this test drains.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 700)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        topOverview->percentChangeInScan(1.0f, *topOverview->percentLabel, S::moduleIndex);
        EXPECT_EQ(topOverview->percentLabel->stringValue(), "33%");
        bottomOverview->progress("Scanning Mail Attachments From Work", 0);
        EXPECT_EQ(bottomOverview->pathDesc->stringValue(), "Scanning Mail Attachments From Work");
        shoot("clutter-overview-scanning.png");
    }
    waitForScan();
    // Each category is a whole step, so the scan ends at its scale.
    EXPECT_NEAR(topOverview->per, 3.0f, 1e-3);
    EXPECT_EQ(bottomOverview->scanBtn->title(), "Review");
    EXPECT_EQ(split->currentRightTopController, "Clutter Detail");
    EXPECT_EQ(topDetail->categoryTableView->numberOfRows(), 3);
    for (const Category& c : clutter())
        EXPECT_FALSE(c.files.empty()) << c.title;
    EXPECT_EQ(topDetail->detailOutlineView->numberOfRows(),
              static_cast<std::int64_t>(clutter()[mail].files.size()));
    std::int64_t sum = 0;
    for (const Category& c : clutter())
        sum += c.size;
    EXPECT_EQ(bottomDetail->totalSize->stringValue(), bytes(sum) + " in Total");
    showCategory(languages);
    // The first application opened: its unused localisations under it, each by its language.
    const auto& first = topDetail->detailDD->filterFiles.at(0);
    topDetail->detailOutlineView->expandItem(OutlineItem::of(first));
    QApplication::processEvents();
    EXPECT_EQ(topDetail->detailOutlineView->numberOfRows(),
              static_cast<std::int64_t>(clutter()[languages].files.size() + first->children.size()));
    shoot("clutter-detail.png");
    showCategory(backups);
    EXPECT_EQ(topDetail->detailOutlineView->numberOfRows(), 2);
    shoot("clutter-detail-backups.png");
}

TEST_F(ClutterScreensTest, SearchAndSortOrderTheOutlineAndLeaveTheTable) {
    scanToDetail();
    ASSERT_TRUE(topDetail->searchField && topDetail->sortBtn);
    ASSERT_TRUE(topDetail->topHorizontalLine && topDetail->bottomHorizontalLine);
    showCategory(mail);
    topDetail->searchField->typeText("PDF");
    QApplication::processEvents();
    std::set<std::string> shown;
    for (const auto& f : topDetail->detailDD->filterFiles)
        shown.insert(f->name);
    EXPECT_EQ(shown, (std::set<std::string>{"Quarterly report.pdf", "invoice.pdf"}));
    EXPECT_EQ(topDetail->categoryTableView->numberOfRows(), 3);
    topDetail->searchField->typeText("");
    QApplication::processEvents();
    EXPECT_EQ(topDetail->detailDD->filterFiles.size(), clutter()[mail].files.size());

    // Size, then descending: the largest attachment first.
    topDetail->sortBtn->chooseItem(1);
    topDetail->sortBtn->chooseItem(4);
    ASSERT_FALSE(topDetail->detailDD->filterFiles.empty());
    EXPECT_EQ(topDetail->detailDD->filterFiles.front()->name, "slides.key");
    // A tick keeps the order and writes the row's own entry.
    ASSERT_NE(detailBox("invoice.pdf"), nullptr);
    detailBox("invoice.pdf")->performClick();
    EXPECT_EQ(topDetail->detailDD->filterFiles.front()->name, "slides.key");
    for (const auto& f : clutter()[mail].files)
        EXPECT_EQ(f->checked, f->name == "invoice.pdf" ? 1 : 0) << f->name;
    EXPECT_EQ(clutter()[mail].state, -1);
}

TEST_F(ClutterScreensTest, ACleanRemovesWhatIsTickedKeepsTheRestAndEveryCategory) {
    scanToDetail();
    bottomDetail->viewWillAppear();
    showCategory(mail);
    ASSERT_NE(detailBox("slides.key"), nullptr);
    detailBox("slides.key")->performClick();
    ASSERT_NE(categoryBox(backups), nullptr);
    categoryBox(backups)->performClick();
    showCategory(languages);
    const auto pixel = application("Pixel Mender.app");
    const auto notely = application("Notely.app");
    ASSERT_TRUE(pixel && notely);
    ASSERT_GT(notely->children.size(), 2u);
    ASSERT_NE(detailBox("Pixel Mender.app"), nullptr);
    detailBox("Pixel Mender.app")->performClick();
    ASSERT_NE(childBox(notely, 0), nullptr);
    childBox(notely, 0)->performClick();
    EXPECT_EQ(notely->checked, -1);
    EXPECT_EQ(clutter()[languages].state, -1);
    shoot("clutter-detail-ticked.png");

    const Ticks t = ticks();
    ASSERT_FALSE(t.off.empty());
    // A wholly ticked application counts as one item, a partly ticked one by its ticked folders.
    std::size_t items = 0;
    for (const Category& c : clutter())
        for (const auto& row : c.files) {
            if (row->checked == 1) ++items;
            if (row->checked == -1)
                for (const auto& child : row->children)
                    items += child->checked == 1 ? 1 : 0;
        }
    EXPECT_EQ(items, t.on.size() - pixel->children.size() + 1);
    EXPECT_EQ(selectedLabel(), bytes(t.bytes) + "/" + std::to_string(items) + " Item Selected");
    cleanAndWait();
    EXPECT_EQ(alerts.size(), 1u) << "the confirmation only: nothing was left";
    EXPECT_EQ(RightTopCleanDoneViewController::moduleIndex, S::moduleIndex);
    EXPECT_EQ(RightTopCleanDoneViewController::cleanSize, t.bytes);
    for (const auto& p : t.on)
        EXPECT_FALSE(onDisk(p)) << p;
    for (const auto& p : t.off)
        EXPECT_TRUE(onDisk(p)) << p;
    // The bundles keep what is not an unused localisation.
    for (const char* kept : {"Base.lproj", "en.lproj", "English.lproj"})
        EXPECT_TRUE(onDisk(
            (temp / ("/Applications/Pixel Mender.app/Contents/Resources/" + std::string(kept))).string()))
            << kept;
    // Every category stays, the emptied one too.
    ASSERT_EQ(clutter().size(), 3u);
    EXPECT_TRUE(clutter()[backups].files.empty());
    EXPECT_EQ(topDetail->categoryTableView->numberOfRows(), 3);
    for (const Category& c : clutter())
        EXPECT_EQ(c.state, 0) << c.title;
}

TEST_F(ClutterScreensTest, ACleanThatLeavesItemsSaysSoAndCountsOnlyWhatWent) {
    scanToDetail();
    bottomDetail->viewWillAppear();
    showCategory(mail);
    ASSERT_NE(detailBox("photo.jpg"), nullptr);
    detailBox("photo.jpg")->performClick();
    std::int64_t photo = 0;
    for (const auto& f : clutter()[mail].files)
        if (f->name == "photo.jpg") photo = f->size;
    showCategory(languages);
    const auto notely = application("Notely.app");
    ASSERT_TRUE(notely);
    ASSERT_NE(detailBox("Notely.app"), nullptr);
    detailBox("Notely.app")->performClick();
    const std::size_t folders = notely->children.size();

    // The bundle is reached through a link nobody trusts now, so neither this process nor the
    // scripted Warden removes anything inside it.
    const fs::path bundle = temp / "/Applications/Notely.app";
    const fs::path moved = temp / "/Applications/Notely moved.app";
    fs::rename(bundle, moved);
    fs::create_symlink(moved, bundle);
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(bundle.c_str(), 65534, 65534), 0);
    }
    cleansupport::ScriptedWarden warden(
        [](std::size_t, const std::vector<std::string>& urls) { return cleansupport::Answer{urls}; });

    cleanAndWait();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].informative, "Items that could not be removed: " + std::to_string(folders));
    EXPECT_EQ(RightTopCleanDoneViewController::cleanSize, photo);
    for (const auto& child : notely->children)
        EXPECT_TRUE(onDisk(child->url.path())) << child->name;
    // What is still on disk is still offered.
    bool offered = false;
    for (const auto& app : clutter()[languages].files)
        offered = offered || (app->name == "Notely.app" && app->children.size() == folders);
    EXPECT_TRUE(offered);
}
