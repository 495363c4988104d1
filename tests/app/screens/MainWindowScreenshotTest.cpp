/*
 * Builds the main window from the storyboard and checks it in two stages. After the first show it
 * looks through the root controller for the right-hand split and the start screen in it; after a
 * resize it measures the window buttons and saves a picture. Events are processed after each
 * stage, since the positions read next depend on a finished layout.
 */
#include "app/Controller/MainStoryboard.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/RootViewController.hpp"
#include "app/Controller/mainWindowController.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/TabViewController.hpp"
#include "platform/appkit/Window.hpp"
#include "tests/app/screens/ScreensSupport.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <cstdlib>
#include <string>

class MainWindowTest : public screens::ScreenTest {};

TEST_F(MainWindowTest, TheFrameOpensWithItsChromeAndTheStartScreen) {
    TempRoot temp;
    TabViewController::setSlideDuration(0);
    auto controller = MainStoryboard::instantiateMainWindow();
    EXPECT_EQ(mainWindowController::window, controller.get());
    Window* window = controller->contentWindow();
    EXPECT_EQ(window->identifier, "mainWindow");
    controller->showWindow();
    QApplication::processEvents();

    // A cast to the wrong class yields null, and the fatal assertion stops the test before root is
    // used.
    auto* root = dynamic_cast<RootViewController*>(window->contentViewController());
    ASSERT_NE(root, nullptr);
    auto* split = dynamic_cast<RightSplitController*>(
        root->child(RootViewController::chilrenDict.at("RightController")));
    ASSERT_NE(split, nullptr);
    EXPECT_NE(split->rightTopController, nullptr);
    EXPECT_NE(split->rightBottomController, nullptr);
    EXPECT_EQ(split->currentRightTopController, "System Status Overview");

    // The chrome: no title, movable by its background, and the buttons 25 points down, 10 in.
    EXPECT_FALSE(window->titleVisible);
    EXPECT_TRUE(window->isMovableByWindowBackground);
    EXPECT_TRUE(window->styleMask & WindowStyleMaskFullSizeContentView);
    window->resize(1100, 700);
    QApplication::processEvents();
    Button* close = window->standardWindowButton(WindowButton::closeButton);
    Button* mini = window->standardWindowButton(WindowButton::miniaturizeButton);
    Button* zoom = window->standardWindowButton(WindowButton::zoomButton);
    // Qt's bottom() is y + height - 1, so one is added to get the true lower edge: 24 + 1 = 25.
    EXPECT_EQ(close->geometry().bottom() + 1, 25);
    EXPECT_EQ(close->x(), 10);
    // The first button ends at 10 + its width, so this leaves a gap of 4; the third starts 18
    // after the second.
    EXPECT_EQ(mini->x(), close->width() + 14);
    EXPECT_EQ(zoom->x(), close->width() + 32);

    const QPixmap shot = window->grab();
    EXPECT_EQ(shot.width(), 1100);
    EXPECT_TRUE(shot.save(QString::fromStdString(screens::screenshotPath("main-window.png").string())));
    window->close();
}
