// The four Extensions screens in the real frame, offscreen, over the sample home: Scan, Scanning
// and Review, the detail pair with its five categories and their switches, an item switched off
// and on again by a stand-in that moves it as Warden does, a move that fails, and Back and
// Re-Scan. Screenshots of the overview and the detail go to the build folder.

#include "Warden/HelperProtocol.hpp"
#include "app/AppModuleService.hpp"
#include "app/Controller/Right/Bottom/Extensions/ExtensionsBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/Extensions/ExtensionsBottomOverViewController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/Extensions/ExtensionsTopDetailController.hpp"
#include "app/Controller/Right/Top/Extensions/ExtensionsTopOverviewController.hpp"
#include "app/Extensions/ExtensionService.hpp"
#include "app/Extensions/View/ExtensionCategoryCellView.hpp"
#include "app/Extensions/View/ExtensionDetailCellView.hpp"
#include "app/Extensions/View/ExtensionDetailDD.hpp"
#include "app/SystemStatus/SystemStatusService.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/OutlineView.hpp"
#include "platform/appkit/TableView.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "tests/app/View/ModuleScreensFixture.hpp"
#include "tests/support/ScopedEnvironment.hpp"

#include <QApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;
using S = ExtensionService;

namespace {

constexpr std::size_t launchAgents = 0, plugIns = 1;

// Moves the items it is sent as Warden does, between a folder and its " Display" sibling, never
// over an item of the same name, and answers from a thread of its own; or fails every move. A
// request waits until the test lets it go, so a test can click while it runs.
class StandInWarden {
public:
    explicit StandInWarden(bool fails = false) : fails_(fails) {
        S::setWardenMoveFiles([this](const std::vector<std::string>& urls,
                                     const std::shared_ptr<DeleteFilesProgressProtocol>& delegate) {
            sent.push_back(urls);
            held_.emplace_back(urls, delegate);
        });
    }
    ~StandInWarden() { S::setWardenMoveFiles(nullptr); }

    // Answers every request held so far.
    void letGo() {
        auto held = std::move(held_);
        held_.clear();
        for (auto& [urls, delegate] : held) {
            std::thread([this, urls = urls, delegate = delegate] {
                const std::string path = URL::string(urls.front())->path();
                std::optional<std::string> moved = fails_ ? std::nullopt : move(path);
                if (moved) {
                    delegate->processed(urls.front(), 0);
                    delegate->finished(true, {*moved});
                } else {
                    delegate->finished(false, urls);
                }
            }).join();
        }
    }

    std::vector<std::vector<std::string>> sent;

private:
    static std::optional<std::string> move(const fs::path& item) {
        const fs::path parent = item.parent_path();
        std::string name = parent.filename().string();
        fs::path target;
        if (auto at = name.find(" Display"); at != std::string::npos)
            target = parent.parent_path() / name.erase(at, 8);
        else
            target = parent.parent_path() / (name + " Display");
        std::error_code ec;
        fs::create_directories(target, ec);
        if (fs::exists(fs::symlink_status(target / item.filename()))) return std::nullopt;
        fs::rename(item, target / item.filename(), ec);
        if (ec) return std::nullopt;
        return (target / item.filename()).string();
    }

    const bool fails_;
    std::vector<std::pair<std::vector<std::string>, std::shared_ptr<DeleteFilesProgressProtocol>>> held_;
};

class ExtensionsScreensTest
    : public screens::ModuleScreens<ExtensionsTopOverviewController, ExtensionsTopDetailController,
                                    ExtensionsBottomOverViewController, ExtensionsBottomDetailController> {
protected:
    ExtensionsScreensTest() : ModuleScreens(S::moduleIndex, "Extensions", 1000, 660) {}
    ScopedEnvironment env{{"LANGUAGE", "LC_ALL", "LC_MESSAGES"}, {{"LANG", "en_US.UTF-8"}}};

    std::int64_t rowOf(const std::string& name) {
        const auto& shown = topDetail->detailDD->filterFiles;
        for (std::size_t row = 0; row < shown.size(); ++row)
            if (shown[row]->name == name) return static_cast<std::int64_t>(row);
        ADD_FAILURE() << name << " is not shown";
        return -1;
    }
    ExtensionDetailCellView* cellOf(const std::string& name) {
        const std::int64_t row = rowOf(name);
        if (row < 0) return nullptr;
        topDetail->detailOutlineView->scrollRowToVisible(row);
        QApplication::processEvents();
        return dynamic_cast<ExtensionDetailCellView*>(topDetail->detailOutlineView->view(row));
    }
    std::string switchImage(const std::string& name) {
        auto* cell = cellOf(name);
        if (!cell || !cell->moveBtn || !cell->moveBtn->image()) return "";
        return cell->moveBtn->image()->name();
    }
    std::string rowURL(std::size_t category, const std::string& name) {
        for (const auto& row : categories()[category].files)
            if (row->name == name) return row->url.absoluteString();
        return "";
    }
};

} // namespace

TEST_F(ExtensionsScreensTest, ScanReviewAndTheDetailPairWithEveryItemsState) {
    chooseModule();
    EXPECT_EQ(split->currentRightTopController, "Extensions Overview");
    EXPECT_EQ(bottomOverview->scanBtn->title(), "Scan");
    EXPECT_FALSE(bottomOverview->pathDesc->isVisible());
    shoot("extensions-overview.png");

    bottomOverview->scanBtn->performClick();
    EXPECT_EQ(SystemStatusService::scanDict["Extensions"], 1);
    EXPECT_FALSE(bottomOverview->scanBtn->isEnabled());
    EXPECT_EQ(bottomOverview->scanBtn->title(), "Scanning");
    waitForScan();
    // Five categories make the whole scan, so the share ends at exactly 100 %.
    EXPECT_NEAR(topOverview->per, S::percentTotal(5), 1e-4);
    EXPECT_EQ(topOverview->percentLabel->stringValue(), "100%");
    EXPECT_EQ(bottomOverview->scanBtn->title(), "Review");
    EXPECT_EQ(split->currentRightTopController, "Extensions Detail");

    ASSERT_EQ(topDetail->categoryTableView->numberOfRows(), 5);
    auto* categoryCell = dynamic_cast<ExtensionCategoryCellView*>(topDetail->categoryTableView->view(0));
    ASSERT_NE(categoryCell, nullptr);
    EXPECT_FALSE(categoryCell->categoryCheck) << "no tick on an extension category";
    EXPECT_EQ(categoryCell->categoryTitle->stringValue(), "Launch Agents");
    for (const Category& c : categories())
        EXPECT_FALSE(c.files.empty()) << c.title;

    // On in their folders, off in the " Display" ones, the user's and the system's.
    struct Shown {
        std::size_t category;
        const char* name;
        const char* image;
    };
    const Shown shown[] = {
        {launchAgents, "com.spotify.webhelper.plist", "ExtensionSelect"},
        {launchAgents, "com.adobe.GC.AGM.plist", "ExtensionUnSelect"},
        {launchAgents, "com.logitech.manager.daemon.plist", "ExtensionSelect"},
        {launchAgents, "com.paragon.updater.plist", "ExtensionUnSelect"},
        {plugIns, "Flash Player.plugin", "ExtensionSelect"},
        {plugIns, "QuickTime Plugin.plugin", "ExtensionUnSelect"},
    };
    for (const Shown& s : shown) {
        showCategory(s.category);
        EXPECT_EQ(switchImage(s.name), s.image) << s.name;
        auto* cell = cellOf(s.name);
        ASSERT_NE(cell, nullptr) << s.name;
        EXPECT_FALSE(cell->detailCheck) << "no tick on an item";
        EXPECT_TRUE(cell->moveBtn->isEnabled()) << s.name;
    }
    showCategory(launchAgents);
    shoot("extensions-detail.png");

    // The bar has Back and Re-Scan only; the chosen category stays when the page shows again.
    EXPECT_EQ(bottomDetail->backBtn->title(), "Back");
    EXPECT_EQ(bottomDetail->rescanBtn->title(), "Re-Scan");
    EXPECT_FALSE(bottomDetail->cleanBtn);
    EXPECT_FALSE(bottomDetail->totalSize);
    showCategory(plugIns);
    bottomDetail->backBtn->performClick();
    QApplication::processEvents();
    EXPECT_EQ(split->currentRightTopController, "Extensions Overview");
    bottomOverview->scanBtn->performClick();
    QApplication::processEvents();
    EXPECT_EQ(split->currentRightTopController, "Extensions Detail");
    EXPECT_EQ(topDetail->categoryRow, static_cast<std::int64_t>(plugIns));
}

// Off and on again: the switch is disabled while its move runs and sends it once; the row then
// names the item where it lies and shows its new state, and the item is there on disk.
TEST_F(ExtensionsScreensTest, AnItemSwitchedOffAndOnAgain) {
    StandInWarden warden;
    scanToDetail();
    showCategory(plugIns);
    const std::string item = "Flash Player.plugin";
    const std::string on = rowURL(plugIns, item);
    const fs::path onDisk = URL::string(on)->path();
    ASSERT_TRUE(fs::exists(onDisk));

    auto* cell = cellOf(item);
    ASSERT_NE(cell, nullptr);
    cell->moveBtn->performClick();
    QApplication::processEvents();
    cell = cellOf(item);
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->moveBtn->isEnabled()) << "disabled while the move runs";
    EXPECT_EQ(switchImage(item), "ExtensionSelect") << "the row shows where the item is until it moved";
    cell->moveFile();
    ASSERT_EQ(warden.sent.size(), 1u) << "a second click sends nothing";
    EXPECT_EQ(warden.sent[0], std::vector<std::string>{on});

    warden.letGo();
    settle();
    const std::string off = rowURL(plugIns, item);
    EXPECT_NE(off.find("/Internet%20Plug-Ins%20Display/Flash%20Player.plugin/"), std::string::npos) << off;
    EXPECT_FALSE(fs::exists(onDisk));
    EXPECT_TRUE(fs::exists(URL::string(off)->path()));
    EXPECT_EQ(switchImage(item), "ExtensionUnSelect");
    EXPECT_TRUE(cellOf(item)->moveBtn->isEnabled());
    shoot("extensions-detail-switched-off.png");

    cellOf(item)->moveBtn->performClick();
    ASSERT_EQ(warden.sent.size(), 2u);
    EXPECT_EQ(warden.sent[1], std::vector<std::string>{off});
    warden.letGo();
    settle();
    EXPECT_EQ(rowURL(plugIns, item), on);
    EXPECT_TRUE(fs::exists(onDisk));
    EXPECT_EQ(switchImage(item), "ExtensionSelect");
    EXPECT_TRUE(alerts.empty());
}

// A move that does not happen leaves the row and its switch as they were and says so.
TEST_F(ExtensionsScreensTest, AFailedMoveLeavesTheRowAndTellsTheUser) {
    StandInWarden warden(true);
    scanToDetail();
    showCategory(launchAgents);
    const std::string item = "com.adobe.GC.AGM.plist";
    const std::string before = rowURL(launchAgents, item);
    cellOf(item)->moveBtn->performClick();
    warden.letGo();
    settle();
    EXPECT_EQ(rowURL(launchAgents, item), before);
    EXPECT_EQ(switchImage(item), "ExtensionUnSelect");
    EXPECT_TRUE(cellOf(item)->moveBtn->isEnabled());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].informative, "\u201ccom.adobe.GC.AGM.plist\u201d could not be switched on.");
}

// Re-Scan goes back to the overview in its scanning look, and the detail pair comes back by
// itself with the new lists.
TEST_F(ExtensionsScreensTest, ReScanShowsTheScanAndComesBack) {
    scanToDetail();
    const fs::path added = HostPaths::resolve("/Library/QuickLook/Added.qlgenerator");
    fs::create_directories(added);
    bottomDetail->rescanBtn->performClick();
    EXPECT_EQ(split->currentRightTopController, "Extensions Overview");
    EXPECT_EQ(SystemStatusService::scanDict["Extensions"], 1);
    EXPECT_EQ(bottomOverview->scanBtn->title(), "Scanning");
    waitForScan();
    EXPECT_EQ(split->currentRightTopController, "Extensions Detail");
    bool found = false;
    for (const auto& row : categories()[3].files)
        found = found || row->name == "Added.qlgenerator";
    EXPECT_TRUE(found);
}

// What the dashboard's scan of every module does to the pair: percent steps from any thread add
// up in the header, and the end of this module's share of that scan, reached before the bar was
// ever shown, leaves the module on its overview until the user comes, then showing Review.
TEST_F(ExtensionsScreensTest, TheDashboardsScanOfEveryModuleReachesThePairUnseen) {
    SystemStatusService::scanDict["Extensions"] = 1;
    topOverview->startScan();
    std::thread([this] {
        topOverview->percent(0.25f);
        topOverview->percent(0.25f);
    }).join();
    settle();
    EXPECT_NEAR(topOverview->per, 0.5f, 1e-6);

    bottomOverview->scanDone();
    bottomOverview->systemScanDone();
    settle();
    EXPECT_EQ(SystemStatusService::scanDict["Extensions"], -1);
    EXPECT_NE(split->currentRightTopController, "Extensions Detail") << "another module is shown";

    chooseModule();
    EXPECT_EQ(split->currentRightTopController, "Extensions Overview");
    EXPECT_EQ(bottomOverview->scanBtn->title(), "Review");
    bottomOverview->scanBtn->performClick();
    QApplication::processEvents();
    EXPECT_EQ(split->currentRightTopController, "Extensions Detail");
    EXPECT_EQ(SystemStatusService::scanDict["Extensions"], -1) << "Review starts no scan";
}
