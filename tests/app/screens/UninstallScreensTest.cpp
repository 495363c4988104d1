// The four Uninstall screens in the real frame, offscreen, over the sample home: the scan to
// 100 %, the application list with its search, the outline of one application, an empty list, and
// the clean of a whole application with its leftovers. Screenshots of the overview and the detail
// go to the build folder.

#include "app/AppModuleService.hpp"
#include "app/CategoryCellView.hpp"
#include "app/CategoryDD.hpp"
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
#include "app/DetailCellView.hpp"
#include "app/DetailDD.hpp"
#include "app/ModuleCleanService.hpp"
#include "app/ScanAnimationView.hpp"
#include "app/SystemStatusService.hpp"
#include "app/UIUtil.hpp"
#include "app/UninstallService.hpp"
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
#include "tests/support/TempRoot.hpp"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;
using S = UninstallService;

namespace {

// Hands out a reference into the shared module table, so a test sees what a scan or clean does to
// it. The categories are optional and are dereferenced unchecked: SetUp has to fill them first.
// The vector can be replaced under the reference, so nothing taken from it should be held across a
// clean.
std::vector<Category>& apps() {
    return *AppModuleService::appModules()[S::moduleIndex].categories;
}

// Uses lstat, so a symbolic link counts as present even when its target is gone. Any failure of
// the call reads as absent, not just a missing file.
bool onDisk(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Each test gets a fresh sample home and a fresh main window, but the module table, scanDict and
// viewStatusDict are static and outlive both. SetUp therefore puts them in a known state before
// the window is built, and TearDown puts the table back and zeroes the Uninstall entries, so that
// no test depends on the one before it.
class UninstallScreensTest : public screens::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        TabViewController::setSlideDuration(0);
        // Blocks left over from an earlier test run here, before the table and the status entries
        // are set, so they cannot change the state this test starts from.
        MainQueue::drain();
        sample = SampleHome::make(temp.path());
        // The table may have been read under another test's root: start from the shipped one here.
        auto path = screens::builtBundle().pathForResource("TidvelModules", "plist");
        // A missing resource or an unreadable plist leaves the modules empty as well, so the one
        // assertion below covers every step of the chain. In those two cases the error text is
        // empty, since the parser never ran.
        auto table = path ? PropertyList::read(*path) : std::nullopt;
        std::string error;
        auto modules = table ? AppModuleService::modulesFromPropertyList(*table, error) : std::nullopt;
        ASSERT_TRUE(modules) << error;
        // Must come before the next line, which overwrites the very entry that TearDown has to
        // restore.
        saved = AppModuleService::appModules()[S::moduleIndex].categories;
        AppModuleService::appModules()[S::moduleIndex].categories = (*modules)[S::moduleIndex].categories;
        // The tests rely on three values here: 0 before a scan, 1 while it runs and -1 once it has
        // ended. A -1 left from an earlier test would let waitForScan return at once.
        SystemStatusService::scanDict["Uninstall"] = 0;
        RightSplitController::viewStatusDict["Uninstall"] = 0;

        controller = MainStoryboard::instantiateMainWindow();
        window = controller->contentWindow();
        window->resize(1000, 660);
        controller->showWindow();
        QApplication::processEvents();
        auto* root = dynamic_cast<RootViewController*>(window->contentViewController());
        ASSERT_NE(root, nullptr);
        // Children are found through the controllers' own index tables, not fixed numbers. The
        // casts give null when a slot holds another class, and the assertions stop the test before
        // such a pointer is used.
        split = dynamic_cast<RightSplitController*>(
            root->child(RootViewController::chilrenDict.at("RightController")));
        ASSERT_NE(split, nullptr);
        // One level deeper than the right side: the slot holds a container, and the module list is
        // its first child.
        left = dynamic_cast<LeftTableViewController*>(
            root->child(RootViewController::chilrenDict.at("LeftController"))->child(0));
        ASSERT_NE(left, nullptr);
        auto* upper = split->rightTopController;
        auto* lower = split->rightBottomController;
        // One index serves both tab controllers, so the upper and lower halves of a screen have to
        // sit in the same slot number.
        const auto overview =
            static_cast<std::size_t>(RightSplitController::tabChildrenDict.at("Uninstall Overview"));
        const auto detail =
            static_cast<std::size_t>(RightSplitController::tabChildrenDict.at("Uninstall Detail"));
        topOverview = dynamic_cast<UninstallTopOverviewController*>(upper->child(overview));
        topDetail = dynamic_cast<UninstallTopDetailController*>(upper->child(detail));
        bottomOverview = dynamic_cast<UninstallBottomOverViewController*>(lower->child(overview));
        bottomDetail = dynamic_cast<UninstallBottomDetailController*>(lower->child(detail));
        ASSERT_TRUE(topOverview && topDetail && bottomOverview && bottomDetail)
            << "Uninstall screens in their slots";
    }
    void TearDown() override {
        // TearDown also runs after a fatal failure in SetUp, when there may be no window yet. The
        // close comes before the reset because the window was obtained from the controller, and
        // the drain comes before the table is restored, so that late blocks still meet this test's
        // table.
        if (window) window->close();
        controller.reset();
        MainQueue::drain();
        AppModuleService::appModules()[S::moduleIndex].categories = saved;
        SystemStatusService::scanDict["Uninstall"] = 0;
        RightSplitController::viewStatusDict["Uninstall"] = 0;
        ModuleCleanService::setWardenDeleteFiles({});
        ScreenTest::TearDown();
    }

    void chooseModule() {
        left->moduleView->userSelectRow(S::moduleIndex);
        QApplication::processEvents();
    }
    // A fatal assertion in a helper leaves only the helper: after a timeout the calling test
    // carries on and its own checks fail too.
    void waitForScan() {
        ASSERT_TRUE(MainQueue::drainUntil([] { return SystemStatusService::scanDict["Uninstall"] == -1; },
                                          std::chrono::seconds(30)));
        // The status can turn -1 while further blocks are still queued, so these are run too, and
        // then the events they caused, before a test looks at the screens.
        MainQueue::drain();
        QApplication::processEvents();
    }
    void scanToDetail() {
        chooseModule();
        // Starts the scan by a direct call; the button's path is left to the first test.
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
        // The default condition already holds, so a plain settle() runs what has been posted and
        // does not wait for work on other queues. A caller that needs such work must pass a
        // condition.
        EXPECT_TRUE(MainQueue::drainUntil(reached, std::chrono::seconds(10)));
        MainQueue::drain();
        QApplication::processEvents();
        // Handling the events can post new blocks, hence the second drain.
        MainQueue::drain();
    }
    void showCategory(std::size_t category) {
        topDetail->categoryTableView->userSelectRow(static_cast<std::int64_t>(category));
        ASSERT_EQ(topDetail->categoryRow, static_cast<std::int64_t>(category));
    }
    // Takes a row of the list as shown, which matches an index into apps() only while no search
    // narrows it. The row is scrolled into view and laid out before its cell is asked for; the
    // result is null when there is no such cell.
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
    // Uses the application's own formatter, so expected labels follow its units and rounding.
    static std::string bytes(std::int64_t n) { return UIUtil::byteCountFormatter().string(n); }

    TempRoot temp;
    SampleHome sample;
    // The table's categories from before the test, kept as an optional because the table holds
    // them that way.
    std::optional<std::vector<Category>> saved;
    // The sole owner here. The raw pointers below are borrowed from the window's controller tree
    // and must not be used once this is reset.
    std::unique_ptr<mainWindowController> controller;
    Window* window = nullptr;
    RightSplitController* split = nullptr;
    LeftTableViewController* left = nullptr;
    UninstallTopOverviewController* topOverview = nullptr;
    UninstallTopDetailController* topDetail = nullptr;
    UninstallBottomOverViewController* bottomOverview = nullptr;
    UninstallBottomDetailController* bottomDetail = nullptr;
};

} // namespace

TEST_F(UninstallScreensTest, ScanEndsAtAWholeHundredAndListsTheApplications) {
    chooseModule();
    EXPECT_EQ(split->currentRightTopController, "Uninstall Overview");
    EXPECT_EQ(topOverview->titleLabel->stringValue(), LeftTableViewController::localizedString("Uninstall"));
    shoot("uninstall-overview.png");

    bottomOverview->scanBtn->performClick();
    // Read before the test runs the queue or any events, so the click itself has to set the state.
    EXPECT_EQ(SystemStatusService::scanDict["Uninstall"], 1);
    // The scale is about 0.929 while the scan runs, yet the label has to end at a full 100%.
    EXPECT_FLOAT_EQ(topOverview->percentScale, 13.0f / 14.0f);
    waitForScan();
    EXPECT_EQ(topOverview->percentLabel->stringValue(), "100%");
    EXPECT_EQ(split->currentRightTopController, "Uninstall Detail");
    EXPECT_EQ(bottomOverview->pathDesc->stringValue().empty() ||
                  bottomOverview->pathDesc->stringValue() ==
                      LeftTableViewController::localizedString("Organize Data"),
              true)
        << bottomOverview->pathDesc->stringValue();

    // Fatal, because the next line reads the first element.
    ASSERT_EQ(topDetail->categoryDD->filterFiles.size(), 12u);
    const Category& first = topDetail->categoryDD->filterFiles[0];
    ASSERT_FALSE(topDetail->detailDD->filterFiles.empty());
    // A description is a path as seen on the Mac, such as /Applications/Tool Forge.app, while the
    // file lies under the test's root, so the root is put in front. The first outline row is thus
    // the application itself.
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
    // Written straight to the field, as no click could choose row 40 of 12. The reload has to fall
    // back to row 0 and show that application's files.
    topDetail->categoryRow = 40;
    topDetail->reloadData();
    EXPECT_EQ(topDetail->categoryRow, 0);
    EXPECT_EQ(topDetail->detailDD->filterFiles.size(), topDetail->categoryDD->filterFiles[0].files.size());

    // An empty list, not an unset optional: the module has categories, just none to show, and row
    // 3 then has nothing to fall back to.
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
    // The size stands for "not found" and is caught by the assertion after the loop. The whole
    // path is compared because two applications in the sample have Tool Forge in theirs.
    std::size_t at = apps().size();
    for (std::size_t i = 0; i < apps().size(); ++i)
        if (apps()[i].description == "/Applications/Tool Forge.app") at = i;
    ASSERT_LT(at, apps().size());
    // Paths and size are copied out now, since the clean may drop these rows from the table.
    std::vector<std::string> gone;
    for (const auto& f : apps()[at].files)
        gone.push_back(f->url.path());
    // At least three items, so the clean has leftovers to remove and not just the bundle.
    ASSERT_GT(gone.size(), 2u);
    std::vector<std::string> kept;
    for (const Category& c : apps())
        if (c.description != "/Applications/Tool Forge.app")
            for (const auto& f : c.files)
                kept.push_back(f->url.path());
    const std::int64_t goneBytes = apps()[at].size;

    topDetail->categoryTableView->scrollRowToVisible(static_cast<std::int64_t>(at));
    ASSERT_NE(categoryBox(at), nullptr);
    categoryBox(at)->performClick();
    settle();
    // The label joins the size and the number of ticked files, so three files would read as their
    // size, then "/3 Item Selected". An exact match also shows that nothing else was ticked.
    EXPECT_EQ(selectedLabel(), bytes(goneBytes) + "/" + std::to_string(gone.size()) + " Item Selected");

    // Set before the click, so that the answer is ready when the confirmation is asked for.
    answer = alertFirstButtonReturn;
    bottomDetail->cleanBtn->performClick();
    // Both buttons have to be off as soon as the click returns, before the queue runs, so that no
    // second clean or scan can start over the first.
    EXPECT_FALSE(bottomDetail->cleanBtn->isEnabled());
    EXPECT_FALSE(bottomDetail->reScanBtn->isEnabled());
    ASSERT_TRUE(MainQueue::drainUntil([&] { return split->currentRightTopController == "cleanDoneView"; },
                                      std::chrono::seconds(30)));
    QApplication::processEvents();
    EXPECT_EQ(RightTopCleanDoneViewController::cleanSize, goneBytes);
    for (const auto& p : gone)
        EXPECT_FALSE(onDisk(p)) << p;
    // An entry of the shared folder can belong to two applications; it goes with either.
    for (const auto& p : kept)
        if (std::find(gone.begin(), gone.end(), p) == gone.end()) {
            EXPECT_TRUE(onDisk(p)) << p;
        }
}

TEST_F(UninstallScreensTest, ACleanThatLeavesItemsBehindSaysSoAndCountsWhatWent) {
    scanToDetail();
    bottomDetail->viewWillAppear();
    // Reports the end of a clean by hand, so nothing on disk is touched: one path failed, while 3
    // items and 3000 bytes went. The alert must count the failed paths, giving 1 and not 3, and
    // the final screen must still open with the 3000 bytes.
    bottomDetail->done(false, {"file:///Applications/Tool%20Forge.app/"}, 3, 3000);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].informative, "Items that could not be removed: 1");
    EXPECT_EQ(split->currentRightTopController, "cleanDoneView");
    EXPECT_EQ(RightTopCleanDoneViewController::cleanSize, 3000);
}
