// The four Clutter screens in the real frame, offscreen, over the sample home: Scan, Scanning and
// Review, the detail pair with its three categories, and the percent that ends at the whole scan.
// Screenshots of the overview and the detail go to the build folder.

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
#include "platform/appkit/Button.hpp"
#include "platform/appkit/OutlineView.hpp"
#include "platform/appkit/SearchField.hpp"
#include "platform/appkit/TabViewController.hpp"
#include "platform/appkit/TableView.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/PropertyList.hpp"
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
    shoot("clutter-detail.png");
    showCategory(backups);
    EXPECT_EQ(topDetail->detailOutlineView->numberOfRows(), 2);
}
