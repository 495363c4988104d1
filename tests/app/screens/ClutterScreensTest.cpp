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

class ClutterScreensTest : public screens::ScreenTest {
protected:
    // A user of English only, whatever the machine is set to.
    ScopedEnvironment env{{"LANGUAGE", "LC_ALL", "LC_MESSAGES"}, {{"LANG", "en_US.UTF-8"}}};
    void SetUp() override {
        ScreenTest::SetUp();
        TabViewController::setSlideDuration(0);
        MainQueue::drain();
        sample = SampleHome::make(temp.path());
        // The table may have been read under another test's root: start from the shipped one here.
        auto path = screens::builtBundle().pathForResource("TidvelModules", "plist");
        auto table = path ? PropertyList::read(*path) : std::nullopt;
        std::string error;
        auto modules = table ? AppModuleService::modulesFromPropertyList(*table, error) : std::nullopt;
        ASSERT_TRUE(modules) << error;
        saved = AppModuleService::appModules()[S::moduleIndex].categories;
        clutter() = *(*modules)[S::moduleIndex].categories;
        SystemStatusService::scanDict["Clutter"] = 0;
        RightSplitController::viewStatusDict["Clutter"] = 0;

        controller = MainStoryboard::instantiateMainWindow();
        window = controller->contentWindow();
        window->resize(1000, 660);
        controller->showWindow();
        QApplication::processEvents();
        auto* root = dynamic_cast<RootViewController*>(window->contentViewController());
        ASSERT_NE(root, nullptr);
        split = dynamic_cast<RightSplitController*>(
            root->child(RootViewController::chilrenDict.at("RightController")));
        ASSERT_NE(split, nullptr);
        left = dynamic_cast<LeftTableViewController*>(
            root->child(RootViewController::chilrenDict.at("LeftController"))->child(0));
        ASSERT_NE(left, nullptr);
        auto* upper = split->rightTopController;
        auto* lower = split->rightBottomController;
        const auto overview =
            static_cast<std::size_t>(RightSplitController::tabChildrenDict.at("Clutter Overview"));
        const auto detail =
            static_cast<std::size_t>(RightSplitController::tabChildrenDict.at("Clutter Detail"));
        topOverview = dynamic_cast<ClutterTopOverviewController*>(upper->child(overview));
        topDetail = dynamic_cast<ClutterTopDetailController*>(upper->child(detail));
        bottomOverview = dynamic_cast<ClutterBottomOverViewController*>(lower->child(overview));
        bottomDetail = dynamic_cast<ClutterBottomDetailController*>(lower->child(detail));
        ASSERT_TRUE(topOverview && topDetail && bottomOverview && bottomDetail)
            << "Clutter screens in their slots";
    }
    void TearDown() override {
        if (window) window->close();
        controller.reset();
        MainQueue::drain();
        AppModuleService::appModules()[S::moduleIndex].categories = saved;
        SystemStatusService::scanDict["Clutter"] = 0;
        RightSplitController::viewStatusDict["Clutter"] = 0;
        ModuleCleanService::setWardenDeleteFiles({});
        ScreenTest::TearDown();
    }

    void chooseModule() {
        left->moduleView->userSelectRow(S::moduleIndex);
        QApplication::processEvents();
    }
    void waitForScan() {
        ASSERT_TRUE(MainQueue::drainUntil([] { return SystemStatusService::scanDict["Clutter"] == -1; },
                                          std::chrono::seconds(30)));
        MainQueue::drain();
        QApplication::processEvents();
    }
    void scanToDetail() {
        chooseModule();
        bottomOverview->scan();
        waitForScan();
    }
    void shoot(const std::string& name) {
        QApplication::processEvents();
        EXPECT_TRUE(window->grab().save(QString::fromStdString(screens::screenshotPath(name).string())));
    }
    // Runs what the ticks posted: the copies' states and the refreshes after them, which come
    // from a search on the global queue, until `reached` holds.
    void settle(const std::function<bool()>& reached = [] { return true; }) {
        EXPECT_TRUE(MainQueue::drainUntil(reached, std::chrono::seconds(10)));
        MainQueue::drain();
        QApplication::processEvents();
        MainQueue::drain();
    }
    void showCategory(std::size_t category) {
        topDetail->categoryTableView->userSelectRow(static_cast<std::int64_t>(category));
        ASSERT_EQ(topDetail->categoryRow, static_cast<std::int64_t>(category));
    }
    Button* categoryBox(std::size_t category) {
        topDetail->categoryTableView->scrollRowToVisible(static_cast<std::int64_t>(category));
        QApplication::processEvents();
        auto* cell = dynamic_cast<CategoryCellView*>(
            topDetail->categoryTableView->view(static_cast<std::int64_t>(category)));
        return cell ? cell->categoryCheck.data() : nullptr;
    }
    // The box of the shown row that holds this file.
    Button* detailBox(const std::string& name) {
        const auto& shown = topDetail->detailDD->filterFiles;
        for (std::size_t row = 0; row < shown.size(); ++row) {
            if (shown[row]->name != name) continue;
            topDetail->detailOutlineView->scrollRowToVisible(static_cast<std::int64_t>(row));
            QApplication::processEvents();
            auto* cell = dynamic_cast<DetailCellView*>(
                topDetail->detailOutlineView->view(static_cast<std::int64_t>(row)));
            return cell ? cell->detailCheck.data() : nullptr;
        }
        ADD_FAILURE() << name << " is not shown";
        return nullptr;
    }
    std::string selectedLabel() const { return bottomDetail->selectItemNumberAndSizeLabel->stringValue(); }
    static std::string bytes(std::int64_t n) { return UIUtil::byteCountFormatter().string(n); }

    TempRoot temp;
    SampleHome sample;
    std::optional<std::vector<Category>> saved;
    std::unique_ptr<mainWindowController> controller;
    Window* window = nullptr;
    RightSplitController* split = nullptr;
    LeftTableViewController* left = nullptr;
    ClutterTopOverviewController* topOverview = nullptr;
    ClutterTopDetailController* topDetail = nullptr;
    ClutterBottomOverViewController* bottomOverview = nullptr;
    ClutterBottomDetailController* bottomDetail = nullptr;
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
