/*
 * Opens the real main window over a sample home in a temporary root and gives module tests the
 * steps to drive it. Set-up swaps the module's live categories for the shipped ones, resets its
 * scan and view states, then builds the window and finds its two sides; tear-down closes the
 * window and puts the categories back. Work passes through both the main queue and Qt's event
 * loop, so the waiting helpers run both before a test looks at the result.
 */
#include "tests/app/View/ModuleScreensFixture.hpp"

#include "app/AppModuleService.hpp"
#include "app/Controller/MainStoryboard.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"
#include "app/Controller/RootViewController.hpp"
#include "app/ModuleCleanService.hpp"
#include "app/SystemStatus/SystemStatusService.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/TabViewController.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "tests/app/View/FrameSupport.hpp"

#include <sys/stat.h>

#include <chrono>
#include <utility>

namespace screens {

// The index is both the position in the module table and the row in the left list, and the name is
// the key of the state tables, so the two must describe the same module.
ModuleScreensFixture::ModuleScreensFixture(std::size_t index, std::string name, int w, int h)
    : moduleIndex(index), moduleName(std::move(name)), width(w), height(h) {}

void ModuleScreensFixture::SetUp() {
    ScreenTest::SetUp();
    TabViewController::setSlideDuration(0);
    MainQueue::drain();
    sample = SampleHome::make(temp.path());
    // The table may have been read under another test's root: start from the shipped one here.
    std::string error;
    auto modules = shippedModules(error);
    ASSERT_TRUE(modules) << error;
    ASSERT_TRUE((*modules)[moduleIndex].categories);
    saved = AppModuleService::appModules()[moduleIndex].categories;
    categories() = *(*modules)[moduleIndex].categories;
    SystemStatusService::scanDict[moduleName] = 0;
    RightSplitController::viewStatusDict[moduleName] = 0;

    controller = MainStoryboard::instantiateMainWindow();
    window = controller->contentWindow();
    window->resize(width, height);
    controller->showWindow();
    QApplication::processEvents();
    auto* root = dynamic_cast<RootViewController*>(window->contentViewController());
    ASSERT_NE(root, nullptr);
    split = rightSplit(*root);
    ASSERT_NE(split, nullptr);
    ViewController* leftSide = root->child(RootViewController::chilrenDict.at("LeftController"));
    ASSERT_NE(leftSide, nullptr);
    left = dynamic_cast<LeftTableViewController*>(leftSide->child(0));
    ASSERT_NE(left, nullptr);
}

void ModuleScreensFixture::TearDown() {
    // Set-up can stop at a failed assertion before the window exists.
    if (window) window->close();
    controller.reset();
    // Queued blocks run before the table is put back, so they cannot alter the restored
    // categories.
    MainQueue::drain();
    AppModuleService::appModules()[moduleIndex].categories = saved;
    SystemStatusService::scanDict[moduleName] = 0;
    RightSplitController::viewStatusDict[moduleName] = 0;
    ModuleCleanService::setWardenDeleteFiles({});
    ScreenTest::TearDown();
}

// Refers to the live table, not a copy, so edits through it change what the app uses.
std::vector<Category>& ModuleScreensFixture::categories() {
    return *AppModuleService::appModules()[moduleIndex].categories;
}

void ModuleScreensFixture::chooseModule() {
    left->moduleView->userSelectRow(static_cast<std::int64_t>(moduleIndex));
    QApplication::processEvents();
}

void ModuleScreensFixture::waitForScan() {
    const std::string name = moduleName;
    // -1 marks a finished scan. A timeout returns from this helper only; the caller runs on.
    ASSERT_TRUE(MainQueue::drainUntil([name] { return SystemStatusService::scanDict[name] == -1; },
                                      std::chrono::seconds(30)));
    MainQueue::drain();
    QApplication::processEvents();
}

void ModuleScreensFixture::shoot(const std::string& name) {
    QApplication::processEvents();
    EXPECT_TRUE(window->grab().save(QString::fromStdString(screenshotPath(name).string())));
}

void ModuleScreensFixture::settle(const std::function<bool()>& reached) {
    EXPECT_TRUE(MainQueue::drainUntil(reached, std::chrono::seconds(10)));
    MainQueue::drain();
    QApplication::processEvents();
    // Handling events can post new blocks, so the queue is drained once more.
    MainQueue::drain();
}

ViewController* ModuleScreensFixture::topChild(const std::string& tab) const {
    return split->rightTopController->child(
        static_cast<std::size_t>(RightSplitController::tabChildrenDict.at(tab)));
}

ViewController* ModuleScreensFixture::bottomChild(const std::string& tab) const {
    return split->rightBottomController->child(
        static_cast<std::size_t>(RightSplitController::tabChildrenDict.at(tab)));
}

bool ModuleScreensFixture::onDisk(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link counts even when its target is gone.
    return ::lstat(path.c_str(), &st) == 0;
}

std::string ModuleScreensFixture::bytes(std::int64_t n) {
    return UIUtil::byteCountFormatter().string(n);
}

} // namespace screens
