// The four Uninstall screens in the real frame, offscreen, over the sample home: the scan to
// 100 %, the application list with its search, the outline of one application, an empty list, and
// the clean of a whole application with its leftovers. Screenshots of the overview and the detail
// go to the build folder.

#include "app/AppModuleService.hpp"
#include "app/Controller/Left/LeftTableViewController.hpp"
#include "app/Controller/MainStoryboard.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/Bottom/Uninstall/UninstallBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/Uninstall/UninstallBottomOverViewController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/CleanDone/RightTopCleanDoneViewController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"
#include "app/Controller/Right/Top/Uninstall/UninstallTopDetailController.hpp"
#include "app/Controller/Right/Top/Uninstall/UninstallTopOverviewController.hpp"
#include "app/Controller/RootViewController.hpp"
#include "app/Controller/mainWindowController.hpp"
#include "app/ModuleCleanService.hpp"
#include "app/SystemStatus/SystemStatusService.hpp"
#include "app/Uninstall/UninstallService.hpp"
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
#include "platform/reporting/ReportingKit.hpp"
#include "tests/app/View/ModuleScreensFixture.hpp"
#include "tests/app/View/ScreensSupport.hpp"
#include "tests/support/JsonLines.hpp"
#include "tests/support/SampleHome.hpp"
#include "tests/support/TempRoot.hpp"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;
using S = UninstallService;

namespace {

std::vector<Category>& apps() {
    return *AppModuleService::appModules()[S::moduleIndex].categories;
}

class UninstallScreensTest
    : public screens::ModuleScreens<UninstallTopOverviewController, UninstallTopDetailController,
                                    UninstallBottomOverViewController, UninstallBottomDetailController> {
protected:
    UninstallScreensTest() : ModuleScreens(S::moduleIndex, "Uninstall", 1000, 660) {}
};

} // namespace

TEST_F(UninstallScreensTest, ScanEndsAtAWholeHundredAndListsTheApplications) {
    chooseModule();
    EXPECT_EQ(split->currentRightTopController, "Uninstall Overview");
    EXPECT_EQ(topOverview->titleLabel->stringValue(), LeftTableViewController::localizedString("Uninstall"));
    shoot("uninstall-overview.png");

    bottomOverview->scanBtn->performClick();
    EXPECT_EQ(SystemStatusService::scanDict["Uninstall"], 1);
    EXPECT_FLOAT_EQ(topOverview->percentScale, 13.0f / 14.0f);
    waitForScan();
    EXPECT_EQ(topOverview->percentLabel->stringValue(), "100%");
    EXPECT_EQ(split->currentRightTopController, "Uninstall Detail");
    EXPECT_EQ(bottomOverview->pathDesc->stringValue().empty() ||
                  bottomOverview->pathDesc->stringValue() ==
                      LeftTableViewController::localizedString("Organize Data"),
              true)
        << bottomOverview->pathDesc->stringValue();

    ASSERT_EQ(topDetail->categoryDD->filterFiles.size(), 12u);
    const Category& first = topDetail->categoryDD->filterFiles[0];
    ASSERT_FALSE(topDetail->detailDD->filterFiles.empty());
    EXPECT_EQ(topDetail->detailDD->filterFiles[0]->url.path(), (temp / first.description).string());
    EXPECT_EQ(topDetail->detailDD->filterFiles.size(), first.files.size());
    shoot("uninstall-detail.png");

    // Search acts on the application list, and the outline follows the row shown first.
    topDetail->searchField->typeText("Tool Forge");
    QApplication::processEvents();
    ASSERT_EQ(topDetail->categoryDD->filterFiles.size(), 2u);
    for (const Category& c : topDetail->categoryDD->filterFiles)
        EXPECT_NE(c.description.find("Tool Forge"), std::string::npos) << c.description;
    topDetail->searchField->typeText("");
    QApplication::processEvents();
    EXPECT_EQ(topDetail->categoryDD->filterFiles.size(), 12u);
}

TEST_F(UninstallScreensTest, AChosenRowPastTheListShowsTheFirstOrNothing) {
    scanToDetail();
    topDetail->categoryRow = 40;
    topDetail->reloadData();
    EXPECT_EQ(topDetail->categoryRow, 0);
    EXPECT_EQ(topDetail->detailDD->filterFiles.size(), topDetail->categoryDD->filterFiles[0].files.size());

    AppModuleService::appModules()[S::moduleIndex].categories = std::vector<Category>{};
    topDetail->categoryRow = 3;
    topDetail->reloadData();
    QApplication::processEvents();
    EXPECT_TRUE(topDetail->categoryDD->filterFiles.empty());
    EXPECT_TRUE(topDetail->detailDD->filterFiles.empty());
    EXPECT_EQ(topDetail->detailOutlineView->numberOfRows(), 0);
}

TEST_F(UninstallScreensTest, CleanRemovesAnApplicationWithItsLeftoversAndNothingElse) {
    scanToDetail();
    bottomDetail->viewWillAppear();
    std::size_t at = apps().size();
    for (std::size_t i = 0; i < apps().size(); ++i)
        if (apps()[i].description == "/Applications/Tool Forge.app") at = i;
    ASSERT_LT(at, apps().size());
    std::vector<std::string> gone;
    for (const auto& f : apps()[at].files)
        gone.push_back(f->url.path());
    ASSERT_GT(gone.size(), 2u);
    std::vector<std::string> kept;
    for (const Category& c : apps())
        if (c.description != "/Applications/Tool Forge.app")
            for (const auto& f : c.files)
                kept.push_back(f->url.path());
    const std::int64_t goneBytes = apps()[at].size;
    const std::size_t applications = apps().size();

    topDetail->categoryTableView->scrollRowToVisible(static_cast<std::int64_t>(at));
    ASSERT_NE(categoryBox(at), nullptr);
    categoryBox(at)->performClick();
    settle();
    EXPECT_EQ(selectedLabel(), bytes(goneBytes) + "/" + std::to_string(gone.size()) + " Item Selected");

    answer = alertFirstButtonReturn;
    bottomDetail->cleanBtn->performClick();
    EXPECT_FALSE(bottomDetail->cleanBtn->isEnabled());
    EXPECT_FALSE(bottomDetail->reScanBtn->isEnabled());
    ASSERT_TRUE(MainQueue::drainUntil([&] { return split->currentRightTopController == "cleanDoneView"; },
                                      std::chrono::seconds(30)));
    QApplication::processEvents();
    EXPECT_EQ(RightTopCleanDoneViewController::cleanSize, goneBytes);
    for (const auto& p : gone)
        EXPECT_FALSE(onDisk(p)) << p;
    // What the applications still installed own stays, and so does the shared folder's entry that
    // holds the removed one's name: "Tool Forge Pro Templates" is the users' own.
    for (const auto& p : kept)
        EXPECT_TRUE(onDisk(p)) << p;
    EXPECT_TRUE(onDisk((temp / "Users/Shared/Tool Forge Pro Templates/Poster.tft").string()));
    // The application with nothing left has left the list; every other one is still there.
    EXPECT_EQ(apps().size(), applications - 1);
    for (const Category& c : apps())
        EXPECT_NE(c.description, "/Applications/Tool Forge.app");
    EXPECT_EQ(topDetail->categoryDD->filterFiles.size(), applications - 1);
}

TEST_F(UninstallScreensTest, ACleanThatLeavesItemsBehindSaysSoAndCountsWhatWent) {
    scanToDetail();
    bottomDetail->viewWillAppear();
    bottomDetail->done(false, {"file:///Applications/Tool%20Forge.app/"}, 3, 3000);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].informative, "Items that could not be removed: 1");
    EXPECT_EQ(split->currentRightTopController, "cleanDoneView");
    EXPECT_EQ(RightTopCleanDoneViewController::cleanSize, 3000);
}

// The category box's usage event names the application whose box it is, found by its category
// index, also when a search shows it in another row than its own.
TEST_F(UninstallScreensTest, TheCategoryTickIsLoggedUnderItsOwnApplication) {
    scanToDetail();
    const fs::path kit = temp.path() / "kit";
    // The applications stand in the order their scans ended, so put the one searched for
    // elsewhere than first: its row under the search is then not its own index.
    std::size_t index = apps().size();
    for (std::size_t i = 0; i < apps().size(); ++i)
        if (apps()[i].description == "/Applications/Tool Forge Pro.app") index = i;
    ASSERT_LT(index, apps().size());
    ASSERT_GT(apps().size(), 1u);
    if (index == 0) {
        std::swap(apps()[0], apps()[1]);
        std::swap(apps()[0].finder, apps()[1].finder);
        index = 1;
        topDetail->reloadData();
        QApplication::processEvents();
    }
    ASSERT_TRUE(ReportingKit::start(kit.string(), {}));
    topDetail->searchField->typeText("Tool Forge Pro");
    QApplication::processEvents();
    ASSERT_EQ(topDetail->categoryDD->filterFiles.size(), 1u);
    ASSERT_EQ(apps()[index].description, "/Applications/Tool Forge Pro.app");
    ASSERT_NE(categoryBox(0), nullptr);
    categoryBox(0)->performClick();
    settle();
    EXPECT_EQ(apps()[index].state, 1);
    // The search posts events of its own; the tick's is the one under its own name.
    std::vector<std::string> titles;
    for (int tries = 0; tries < 400 && titles.empty(); ++tries) {
        for (const auto& line : waitForJsonLines(kit / ReportingKit::eventsFileName, 1))
            if (line["name"] == "CategoryButtonEvent") titles.push_back(line["attributes"]["title"]);
        if (titles.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ReportingKit::stop();
    EXPECT_EQ(titles, std::vector<std::string>{apps()[index].title + " Category Button"});
}
