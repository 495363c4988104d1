// The module bar while a clean runs: the share done and the number of items removed in its slim
// bar, from the engine's reports, until the clean ends; and each module's texts meanwhile.
#include "app/Controller/Right/Bottom/ModuleBottomDetailController.hpp"

#include "app/AppModuleService.hpp"
#include "app/CleanProtocol.hpp"
#include "app/Controller/Right/Bottom/Clutter/ClutterBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/JunkFile/JunkFileBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/LargeAndOldFile/LargeAndOldFileBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/Uninstall/UninstallBottomDetailController.hpp"
#include "app/FolderInfo.hpp"
#include "app/JunkFile/JunkFileService.hpp"
#include "app/ModuleCleanService.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/ProgressIndicator.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "tests/app/View/ScreensSupport.hpp"
#include "tests/support/TempRoot.hpp"

#include <QApplication>
#include <QEvent>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

class ModuleBottomDetailControllerTest : public screens::ScreenTest {
protected:
    void TearDown() override {
        MainQueue::drain();
        ScreenTest::TearDown();
    }
};

// Calls `seen` at every paint of a widget.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* widget, std::function<void()> seen) : seen_(std::move(seen)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) seen_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> seen_;
};

} // namespace

TEST_F(ModuleBottomDetailControllerTest, WhileACleanRunsTheSlimBarShowsTheShareAndTheItemsRemoved) {
    std::shared_ptr<CleanProtocol> engineSide;
    ModuleBottomDetailController bar("Clutter", [&](std::shared_ptr<CleanProtocol> receiver) {
        engineSide = std::move(receiver);
        return true;
    });
    LeftTableViewController::languageBundle = screens::languageFolder("en");
    bar.view();
    bar.viewWillAppear();
    EXPECT_TRUE(bar.cleanProgressBar->isHidden());
    EXPECT_TRUE(bar.cleanProgressLabel->isHidden());
    answer = alertFirstButtonReturn;
    bar.cleanBtn->performClick();
    ASSERT_TRUE(engineSide);
    EXPECT_FALSE(bar.cleanBtn->isEnabled());
    EXPECT_FALSE(bar.cleanProgressBar->isHidden());
    EXPECT_FALSE(bar.cleanProgressLabel->isHidden());
    EXPECT_EQ(bar.cleanProgressLabel->stringValue(), "0% · Items removed: 0");
    EXPECT_EQ(bar.cleanProgressBar->doubleValue(), 0);
    const std::string total = bar.totalSize->stringValue();

    struct Step {
        int removed;
        float share;
        const char* shown;
    };
    const Step steps[] = {{3, 0.42f, "42% · Items removed: 3"},
                          {1000, 0.999f, "99% · Items removed: 1003"},
                          {0, 1.0f, "100% · Items removed: 1003"}};
    for (const auto& s : steps) {
        for (int i = 0; i < s.removed; ++i)
            engineSide->progress("file:///Users/a/Library/Caches/item" + std::to_string(i), 10);
        engineSide->showPercent(s.share);
        MainQueue::drain();
        EXPECT_EQ(bar.cleanProgressLabel->stringValue(), s.shown);
        EXPECT_NEAR(bar.cleanProgressBar->doubleValue(), s.share * 100.0, 1e-3);
        // The labels are the bar's own; the figures only ever show in the slim bar.
        EXPECT_EQ(bar.totalSize->stringValue(), total);
    }

    // The end takes the slim bar away, and a late report does not bring it back.
    alerts.clear();
    engineSide->done(true, {}, 1003, 10030);
    engineSide->progress("file:///late", 1);
    MainQueue::drain();
    EXPECT_TRUE(bar.cleanProgressBar->isHidden());
    EXPECT_TRUE(bar.cleanProgressLabel->isHidden());
    EXPECT_TRUE(bar.cleanBtn->isEnabled());
}

// The engine's reports fill the main queue for as long as a clean runs, so the event loop's own
// paints would wait for its end: the slim bar is drawn each time its figures move.
TEST_F(ModuleBottomDetailControllerTest, TheSlimBarIsDrawnAsTheCleanMovesWhileTheMainQueueIsBusy) {
    std::shared_ptr<CleanProtocol> engineSide;
    ModuleBottomDetailController bar("Clutter", [&](std::shared_ptr<CleanProtocol> receiver) {
        engineSide = std::move(receiver);
        return true;
    });
    bar.view()->resize(900, 90);
    bar.view()->show();
    bar.viewWillAppear();
    QApplication::processEvents();
    answer = alertFirstButtonReturn;
    bar.cleanBtn->performClick();
    ASSERT_TRUE(engineSide);

    std::vector<double> drawn;
    PaintWatch paints(bar.cleanProgressBar, [&] { drawn.push_back(bar.cleanProgressBar->doubleValue()); });
    // The main queue is drained without the event loop ever running, as under a clean's flood.
    for (int step = 1; step <= 10; ++step) {
        for (int i = 0; i < 100; ++i)
            engineSide->progress("file:///Users/a/Library/Caches/item" + std::to_string(i), 10);
        engineSide->showPercent(static_cast<float>(step) / 10);
        MainQueue::drain();
    }
    ASSERT_GE(drawn.size(), 10u);
    EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end()));
    EXPECT_GT(drawn.front(), 0);
    EXPECT_NEAR(drawn.back(), 100.0, 1e-3);
    engineSide->done(true, {}, 1000, 10000);
    MainQueue::drain();
}

// Junk File's bar reads "Cleanning" in its Clean button and its total while it cleans; the bars of
// Large & Old, the Uninstaller and Clutter keep their Clean title and their total.
TEST_F(ModuleBottomDetailControllerTest, EachModuleKeepsItsOwnTextsWhileItCleans) {
    LeftTableViewController::languageBundle.reset();
    JunkFileBottomDetailController junk;
    LargeAndOldFileBottomDetailController lao;
    UninstallBottomDetailController uninstall;
    ClutterBottomDetailController clutter;
    struct Case {
        ModuleBottomDetailController* bar;
        bool keepsTexts;
    };
    const Case cases[] = {{&junk, false}, {&lao, true}, {&uninstall, true}, {&clutter, true}};
    for (const auto& c : cases) {
        c.bar->view();
        c.bar->viewWillAppear();
        const std::string total = c.bar->totalSize->stringValue();
        c.bar->cleaning(*c.bar->reScanBtn, *c.bar->cleanBtn, *c.bar->totalSize);
        EXPECT_FALSE(c.bar->cleanBtn->isEnabled()) << c.bar->controllerName;
        EXPECT_FALSE(c.bar->reScanBtn->isEnabled()) << c.bar->controllerName;
        EXPECT_EQ(c.bar->cleanBtn->title(), c.keepsTexts ? "Clean" : "Cleanning") << c.bar->controllerName;
        EXPECT_EQ(c.bar->totalSize->stringValue(), c.keepsTexts ? total : "Cleanning")
            << c.bar->controllerName;
    }
}

namespace {

// Stands between the engine and the bar: hears each report in the order the bar does, notes what
// the bar shows when the large folder's own report comes, and passes every report on.
class ReportTap : public CleanProtocol {
public:
    ReportTap(std::shared_ptr<CleanProtocol> bar, std::string folder, std::function<std::string()> shown)
        : bar_(std::move(bar)), folder_(std::move(folder)), shown_(std::move(shown)) {}

    void progress(const std::string& text, std::int64_t size) override {
        if (text == folder_) shownAtFolder = shown_();
        folderReported = folderReported || text == folder_;
        bar_->progress(text, size);
    }
    void showPercent(float percent) override {
        (folderReported ? percentsAfter : percentsBefore).push_back(percent);
        bar_->showPercent(percent);
    }
    void showRemoved(std::int64_t number) override { bar_->showRemoved(number); }
    void done(bool result, const std::vector<std::string>& errorFiles, std::int64_t number,
              std::int64_t size) override {
        ended = true;
        removed = number;
        bar_->done(result, errorFiles, number, size);
    }
    void installErrorAndDeleteFile(const std::string& message, std::int64_t number,
                                   std::int64_t size) override {
        ended = true;
        bar_->installErrorAndDeleteFile(message, number, size);
    }
    void installFail(const std::string& error) override { bar_->installFail(error); }
    void processed(const std::string& url, std::int64_t size) override { bar_->processed(url, size); }
    void finished(bool result, const std::vector<std::string>& errorFiles) override {
        bar_->finished(result, errorFiles);
    }

    std::vector<float> percentsBefore; // the folder's own report
    std::vector<float> percentsAfter;
    std::string shownAtFolder;
    bool folderReported = false;
    bool ended = false;
    std::int64_t removed = 0;

private:
    std::shared_ptr<CleanProtocol> bar_;
    std::string folder_;
    std::function<std::string()> shown_;
};

// The figure after "Items removed: " in the bar's line.
long itemsIn(const std::string& line) {
    const auto at = line.rfind(": ");
    return at == std::string::npos ? -1 : std::stol(line.substr(at + 2));
}

} // namespace

// A cache folder of 100,000 files, listed first, among 45 small rows of three categories: the bar
// passes through each of its quarters while the folder's files go, before its row is reported,
// and the items removed by then already show; the end reads 100%. No clock is read: the reports
// are taken in the order the bar hears them, and every report that tells of the folder's files
// is made before its last file goes.
TEST_F(ModuleBottomDetailControllerTest, ALongCleansBarFollowsTheFilesOfALargeFolderAsTheyGo) {
    TempRoot root;
    constexpr int kFiles = 100000;
    const fs::path big = root.makeFolder("/Users/u/Library/Caches/com.a.large");
    for (int i = 0; i < kFiles; ++i)
        std::ofstream(big / ("f" + std::to_string(i)));
    const char* folders[] = {"/Users/u/Library/Caches", "/Users/u/Library/Logs", "/Users/u/.Trash"};
    for (const char* folder : folders)
        for (int i = 0; i < 15; ++i)
            root.writeFile(std::string(folder) + "/small" + std::to_string(i), 10);
    // The rows as the cache scan lists them, each ticked, the large folder first.
    std::vector<Category> categories;
    for (const char* folder : folders) {
        Category c;
        c.state = 1;
        c.type = "Folder";
        c.files =
            FolderInfo::childrenOfDirectory(
                FolderUrl(URL::fileURLWithPath((root / folder).string(), true).absoluteString(), "Folder", 1),
                {})
                .children;
        categories.push_back(std::move(c));
    }
    ASSERT_EQ(categories[0].files.size(), 16u);
    ASSERT_EQ(categories[0].files[0]->url.path(), big.string());
    auto& module = AppModuleService::appModules().at(JunkFileService::moduleIndex);
    const auto saved = std::move(module.categories);
    module.categories = std::move(categories);

    std::shared_ptr<ReportTap> tap;
    ModuleBottomDetailController bar("Junk File", [&](std::shared_ptr<CleanProtocol> receiver) {
        tap = std::make_shared<ReportTap>(std::move(receiver), big.string(),
                                          [&bar] { return bar.cleanProgressLabel->stringValue(); });
        return ModuleCleanService::cleanModule(JunkFileService::moduleIndex, tap);
    });
    bar.view();
    bar.viewWillAppear();
    answer = alertFirstButtonReturn;
    bar.cleanBtn->performClick();
    ASSERT_TRUE(tap);
    ASSERT_TRUE(MainQueue::drainUntil([&] { return tap->ended; }, std::chrono::seconds(300)));
    MainQueue::drain();
    module.categories = std::move(saved);

    EXPECT_FALSE(fs::exists(big));
    EXPECT_EQ(tap->removed, 46);
    ASSERT_TRUE(tap->folderReported);
    for (const auto& [from, to] : {std::pair{0.25f, 0.5f}, {0.5f, 0.75f}, {0.75f, 1.0f}})
        EXPECT_TRUE(std::any_of(tap->percentsBefore.begin(), tap->percentsBefore.end(),
                                [from, to](float p) { return p >= from && p < to; }))
            << "no report between " << from << " and " << to << " while the folder went";
    EXPECT_GT(itemsIn(tap->shownAtFolder), 0) << tap->shownAtFolder;
    std::vector<float> all = tap->percentsBefore;
    all.insert(all.end(), tap->percentsAfter.begin(), tap->percentsAfter.end());
    ASSERT_FALSE(all.empty());
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    EXPECT_EQ(all.back(), 1.0f);
}

// The bar counts the items removed as it is told of them while they go, and by their reports,
// whichever is further on.
TEST_F(ModuleBottomDetailControllerTest, ItemsRemovedFollowTheLargerOfTheLiveCountAndTheReports) {
    std::shared_ptr<CleanProtocol> engineSide;
    ModuleBottomDetailController bar("Clutter", [&](std::shared_ptr<CleanProtocol> receiver) {
        engineSide = std::move(receiver);
        return true;
    });
    LeftTableViewController::languageBundle = screens::languageFolder("en");
    bar.view();
    bar.viewWillAppear();
    answer = alertFirstButtonReturn;
    bar.cleanBtn->performClick();
    ASSERT_TRUE(engineSide);
    struct Step {
        int reports;
        std::int64_t live; // -1: none told
        const char* shown;
    };
    const Step steps[] = {{0, 40, "0% · Items removed: 40"},
                          {10, -1, "0% · Items removed: 40"},
                          {0, 30, "0% · Items removed: 40"},
                          {35, -1, "0% · Items removed: 45"},
                          {0, 50, "0% · Items removed: 50"}};
    for (const auto& s : steps) {
        for (int i = 0; i < s.reports; ++i)
            engineSide->progress("/Users/a/Library/Caches/item" + std::to_string(i), 10);
        if (s.live >= 0) engineSide->showRemoved(s.live);
        MainQueue::drain();
        EXPECT_EQ(bar.cleanProgressLabel->stringValue(), s.shown);
    }
    engineSide->done(true, {}, 50, 500);
    MainQueue::drain();
}
