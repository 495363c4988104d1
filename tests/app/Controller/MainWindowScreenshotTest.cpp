// The main window as it opens, then a module's overview, its detail and the clean-done screen,
// saved under <build>/screenshots for a reviewer to look at.
#include "app/AppModuleService.hpp"
#include "app/Controller/Left/LeftTableViewController.hpp"
#include "app/Controller/MainStoryboard.hpp"
#include "app/Controller/Right/Bottom/ModuleBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/ModuleBottomOverviewController.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/SplitView.hpp"
#include "app/Controller/RootViewController.hpp"
#include "app/Controller/mainWindowController.hpp"
#include "app/FolderInfo.hpp"
#include "app/Module.hpp"
#include "app/SystemStatus/SystemStatusService.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/TabViewController.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/appkit/Window.hpp"
#include "tests/app/View/ScreensSupport.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <cstdlib>
#include <string>

// Runs the window that MainStoryboard builds, with its real controllers, inside Qt's event loop.
// One test checks the frame as it opens; the other follows a module from a click in the list
// through overview and detail to the final screen. Slides are set to zero duration and events are
// processed after each action, so a check or picture sees the finished state. The second test
// works by editing the static module table and status dictionaries before the window is built, and
// must put them back at its end.
class MainWindowTest : public screens::ScreenTest {};

TEST_F(MainWindowTest, TheFrameOpensWithItsChromeAndTheStartScreen) {
    TempRoot temp;
    TabViewController::setSlideDuration(0);
    auto controller = MainStoryboard::instantiateMainWindow();
    // The static pointer is how other code reaches the main window, so it must already be set when
    // the storyboard returns.
    EXPECT_EQ(mainWindowController::window, controller.get());
    Window* window = controller->contentWindow();
    EXPECT_EQ(window->identifier, "mainWindow");
    controller->showWindow();
    QApplication::processEvents();

    auto* root = dynamic_cast<RootViewController*>(window->contentViewController());
    ASSERT_NE(root, nullptr);
    // The position is looked up by name, and the cast confirms that the child found there really
    // is the split.
    auto* split = dynamic_cast<RightSplitController*>(
        root->child(RootViewController::chilrenDict.at("RightController")));
    ASSERT_NE(split, nullptr);
    EXPECT_NE(split->rightTopController, nullptr);
    EXPECT_NE(split->rightBottomController, nullptr);
    EXPECT_EQ(split->currentRightTopController, "System Status Overview");
    // The panes meet with no divider to see or drag.
    EXPECT_EQ(split->horizontalSplitView->handleWidth(), 0);
    EXPECT_EQ(split->horizontalSplitView->dividerThickness(), 0);

    // The chrome: no title, movable by its background, and the buttons 25 points down, 10 in.
    EXPECT_FALSE(window->titleVisible);
    EXPECT_TRUE(window->isMovableByWindowBackground);
    EXPECT_TRUE(window->styleMask & WindowStyleMaskFullSizeContentView);
    // Resized after showing, so the button positions below are those kept after a layout change,
    // not just the ones set at creation.
    window->resize(1100, 700);
    QApplication::processEvents();
    Button* close = window->standardWindowButton(WindowButton::closeButton);
    Button* mini = window->standardWindowButton(WindowButton::miniaturizeButton);
    Button* zoom = window->standardWindowButton(WindowButton::zoomButton);
    // QRect::bottom() is the last row inside the rectangle, so one is added to get the edge: a
    // button 14 high at y = 11 has bottom() 24 and ends at 25.
    EXPECT_EQ(close->geometry().bottom() + 1, 25);
    EXPECT_EQ(close->x(), 10);
    // With a close button 14 wide, this one starts at 28, which is 4 points after the close button
    // ends at 24. The zoom button then starts at 46, another 18 along.
    EXPECT_EQ(mini->x(), close->width() + 14);
    EXPECT_EQ(zoom->x(), close->width() + 32);

    const QPixmap shot = window->grab();
    // The picture is measured in device pixels, so this equals the window's width only at a pixel
    // ratio of 1.
    EXPECT_EQ(shot.width(), 1100);
    EXPECT_TRUE(shot.save(QString::fromStdString(screens::screenshotPath("main-window.png").string())));
    window->close();
}

namespace {

// Builds a single file row with no children. Only the values that decide the totals are
// parameters: size, and whether the row is ticked.
std::shared_ptr<FolderInfo> file(std::int64_t findex, const std::string& name, std::int64_t size,
                                 std::int64_t checked) {
    const std::string path = "/Users/mira/Library/Mail Downloads/" + name;
    return std::make_shared<FolderInfo>(
        findex, name, ImageHandle::iconForFile(path), size, ColorState::white(), false, Date(1.7e9),
        URL::fileURLWithPath(path, false), false, FolderInfo::NodeList{}, false, checked, std::string());
}

} // namespace

TEST_F(MainWindowTest, AModuleOverviewItsDetailAndTheCleanDoneScreen) {
    TempRoot temp;
    TabViewController::setSlideDuration(0);
    auto& clutter = AppModuleService::appModules()[3];
    const auto saved = clutter.categories;
    Category& mail = (*clutter.categories)[0];
    // The sizes add up to the 31,000,000 set below. Only the first two rows are ticked, so the
    // selection differs from the total and the detail bar can't pass by showing the wrong one.
    mail.files = {file(0, "invoice-2023.pdf", 1800000, 1), file(1, "holiday.jpg", 5200000, 1),
                  file(2, "slides.key", 24000000, 0)};
    mail.size = 31000000;
    mail.state = -1;
    // As after a scan: the overview's button reviews these rows rather than scanning again.
    SystemStatusService::scanDict["Clutter"] = -1;

    auto controller = MainStoryboard::instantiateMainWindow();
    Window* window = controller->contentWindow();
    window->resize(1100, 700);
    controller->showWindow();
    QApplication::processEvents();
    auto* root = dynamic_cast<RootViewController*>(window->contentViewController());
    ASSERT_NE(root, nullptr);
    // Checked on its own because the next line calls child() on the result.
    ASSERT_NE(root->child(0), nullptr);
    auto* list = dynamic_cast<LeftTableViewController*>(root->child(0)->child(0));
    auto* split = dynamic_cast<RightSplitController*>(root->child(1));
    ASSERT_TRUE(list && split);

    // A click on "Clutter" in the list.
    list->moduleView->userSelectRow(3);
    QApplication::processEvents();
    EXPECT_EQ(split->currentRightTopController, "Clutter Overview");
    EXPECT_TRUE(
        window->grab().save(QString::fromStdString(screens::screenshotPath("module-overview.png").string())));

    // Its one button brings the detail pair in, with the module's lists and totals.
    auto* bottom = dynamic_cast<ModuleBottomOverviewController*>(split->rightBottomController->child(4));
    ASSERT_NE(bottom, nullptr);
    bottom->scanBtn->performClick();
    QApplication::processEvents();
    EXPECT_EQ(split->currentRightTopController, "Clutter Detail");
    auto* bar = dynamic_cast<ModuleBottomDetailController*>(split->rightBottomController->child(5));
    ASSERT_NE(bar, nullptr);
    // 1,800,000 + 5,200,000 gives 7,000,000, shown as 7 MB for two items; the unticked 24,000,000
    // is left out.
    EXPECT_EQ(bar->selectItemNumberAndSizeLabel->stringValue(), "7 MB/2 Item Selected");
    EXPECT_TRUE(
        window->grab().save(QString::fromStdString(screens::screenshotPath("module-detail.png").string())));

    // Called directly, so no file is removed. The size and count match the two ticked rows.
    split->cleanDoneViewTransition(true, 3, 7000000, 2);
    QApplication::processEvents();
    EXPECT_EQ(split->currentRightTopController, "cleanDoneView");
    EXPECT_TRUE(
        window->grab().save(QString::fromStdString(screens::screenshotPath("clean-done.png").string())));

    window->close();
    // The window is closed before the module's lists are put back, so no open screen is showing
    // them while they change. The two statuses are reset because a later window would otherwise
    // open this module on its detail or take it as scanned.
    clutter.categories = saved;
    RightSplitController::viewStatusDict["Clutter"] = 0;
    SystemStatusService::scanDict["Clutter"] = 0;
}
