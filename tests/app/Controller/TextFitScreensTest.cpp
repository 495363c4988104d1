// Every screen in each of the six languages, in the real frame at the size it opens with, over the
// sample home, after a scan of all modules: the dashboard and its results, each module's overview
// and detail with every category shown and every row of every list scrolled into view, and the
// menu-bar popover. Each text drawn must fit its field after the shrink rule (a field of several
// lines may make a long word smaller); a title in a list may not shrink where the titles beside it
// keep their size. Paths are cut in their middle by design and pass. The German and Japanese
// screens are saved under <build>/screenshots.
#include "app/AppModuleService.hpp"
#include "app/Controller/Left/LeftTableViewController.hpp"
#include "app/Controller/MainStoryboard.hpp"
#include "app/Controller/Right/Bottom/ModuleBottomOverviewController.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/Bottom/SystemStatus/StatusBottomOverviewController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/ModuleTopDetailController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"
#include "app/Controller/Right/Top/Shredder/ShredderTopDetailController.hpp"
#include "app/Controller/RootViewController.hpp"
#include "app/Controller/StatusView/StatusViewController.hpp"
#include "app/Controller/mainWindowController.hpp"
#include "app/Shredder/ShredService.hpp"
#include "app/SwitchLanguageService.hpp"
#include "app/SystemStatus/SystemStatusService.hpp"
#include "app/View/BatteryView.hpp"
#include "app/VolumeInfo.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/OpenPanel.hpp"
#include "platform/appkit/TabViewController.hpp"
#include "platform/appkit/TableView.hpp"
#include "platform/appkit/TextFit.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/Timer.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/graphics/PieChartView.hpp"
#include "tests/app/View/FrameSupport.hpp"
#include "tests/app/View/ScreensFixture.hpp"
#include "tests/app/View/ScreensSupport.hpp"
#include "tests/support/SampleHome.hpp"
#include "tests/support/TempRoot.hpp"

#include <QApplication>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cxxabi.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const codes[] = {"en", "ja", "es", "fr", "de", "zh-Hant"};

struct NoApplications : Workspace {
    std::vector<RunningApplication> runningApplications() override { return {}; }
    bool open(const std::string&) override { return true; }
    bool selectFile(const std::string&, const std::string&) override { return true; }
};

// Whether `widget` lies inside a list, where rows hold the names of the user's files beside the
// interface's texts.
bool inList(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (dynamic_cast<const TableView*>(w)) return true;
    return false;
}

std::string lineage(const QWidget* widget) {
    std::string out;
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        int status = 0;
        char* plain = abi::__cxa_demangle(typeid(*w).name(), nullptr, nullptr, &status);
        const std::string name = status == 0 && plain ? plain : w->metaObject()->className();
        std::free(plain);
        if (name == "QWidget" || name == "View") continue;
        out = out.empty() ? name : name + " < " + out;
        if (dynamic_cast<const TableView*>(w)) break;
    }
    return out;
}

// A figure: digits with their separators and a unit ("23.5 GB", "41,2 MB/42").
bool isFigure(const std::string& text) {
    int letters = 0, digits = 0;
    for (unsigned char c : text) {
        if (std::isdigit(c)) ++digits;
        if (std::isalpha(c)) ++letters;
    }
    return digits > 0 && letters <= 3;
}

// Every text of the six tables: a list's row may cut a file's name, never one of these.
std::set<std::string> interfaceTexts() {
    std::set<std::string> out;
    for (const char* code : codes)
        for (std::string& text : screens::tableTexts(code))
            out.insert(std::move(text));
    return out;
}

class TextFitScreensTest : public screens::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        UserDefaults::resetStandardUserDefaults();
        TabViewController::setSlideDuration(0);
        MainQueue::drain();
        VolumeInfo::resetVolumesForTesting();
        sample = SampleHome::make(temp.path());
        std::string error;
        auto shipped = screens::shippedModules(error);
        ASSERT_TRUE(shipped) << error;
        saved = AppModuleService::appModules();
        AppModuleService::appModules() = *shipped;
        Workspace::setShared(std::make_unique<NoApplications>());
        TextFit::setListener([this](const TextFitReport& r) { heard(r); });
    }
    void TearDown() override {
        TextFit::setListener(nullptr);
        if (SystemStatusService::scanStatus == 1)
            MainQueue::drainUntil([] { return SystemStatusService::scanStatus != 1; },
                                  std::chrono::seconds(120));
        closeWindow();
        OpenPanel::setPresenter(nullptr);
        ShredService::shred.clear();
        ShredService::shredFile.clear();
        ShredService::shredDict.clear();
        ShredService::shredFilePathAndSize.clear();
        ShredService::shredFolders.clear();
        screens::resetScanStates();
        AppModuleService::appModules() = saved;
        SwitchLanguageService::bundle.reset();
        UserDefaults::resetStandardUserDefaults();
        VolumeInfo::resetVolumesForTesting();
        ScreenTest::TearDown();
    }
    void closeWindow() {
        if (window) window->close();
        controller.reset();
        window = nullptr;
        MainQueue::drain();
    }

    // Outside the lists every text is the interface's own and must fit. Inside them a name of the
    // user's may be cut at its end (its tool tip has it whole), but no text of the tables nor a
    // figure may; no title may take lines its row does not have, nor shrink beside the others.
    void heard(const TextFitReport& r) {
        using Kind = TextFitReport::Kind;
        if (r.kind == Kind::cutInMiddle) return;
        const bool listed = inList(r.widget);
        if (r.kind == Kind::shrunk && !listed) return;
        if (r.kind == Kind::cut && listed && !texts.count(r.text) && !isFigure(r.text)) return;
        std::ostringstream line;
        line << (r.kind == Kind::shrunk     ? "drawn smaller than its neighbours: \""
                 : r.kind == Kind::overflow ? "more lines than its field is high: \""
                                            : "cut: \"")
             << r.text << "\" needs " << static_cast<int>(r.needed) << " of " << static_cast<int>(r.room)
             << " (" << (r.widget ? lineage(r.widget) : std::string("a graph")) << ")";
        faults[line.str()].insert(screen + " [" + code + "]");
    }

    void openWindow() {
        controller = MainStoryboard::instantiateMainWindow();
        window = controller->contentWindow();
        // At the size it opens with, as a new user sees it.
        controller->showWindow();
        QApplication::processEvents();
        auto* root = dynamic_cast<RootViewController*>(window->contentViewController());
        ASSERT_NE(root, nullptr);
        split = screens::rightSplit(*root);
        left = screens::leftList(*root);
        ASSERT_TRUE(split && left);
    }
    ViewController* top(const std::string& name) const {
        return RightSplitController::tabChild(split->rightTopController, name);
    }
    ViewController* bottom(const std::string& name) const {
        return RightSplitController::tabChild(split->rightBottomController, name);
    }
    void settle() {
        MainQueue::drain();
        QApplication::processEvents();
        MainQueue::drain();
        QApplication::processEvents();
    }
    // Draws the window as it stands, then every row of each list it shows, one after the other.
    void look(const std::string& name, bool keep) {
        screen = name;
        settle();
        // The widgets here declare no meta-object of their own: found as widgets, then cast.
        for (QWidget* w : window->findChildren<QWidget*>())
            if (auto* pie = dynamic_cast<PieChartView*>(w)) pie->finishAnimation();
        const QPixmap shot = window->grab();
        if (keep) {
            std::string file = code + "-" + name + ".png";
            for (char& c : file)
                if (c == ' ') c = '-';
            EXPECT_TRUE(shot.save(QString::fromStdString(screens::screenshotPath(file).string())));
        }
        for (QWidget* w : window->findChildren<QWidget*>()) {
            auto* list = dynamic_cast<TableView*>(w);
            if (!list || !list->isVisibleTo(window) || list->width() <= 0) continue;
            for (std::int64_t row = 0; row < list->numberOfRows(); ++row) {
                list->scrollRowToVisible(row);
                QApplication::processEvents();
                list->grab();
            }
            if (list->numberOfRows() > 0) list->scrollRowToVisible(0);
        }
    }
    bool keeps() const { return code == "de" || code == "ja"; }

    void walkDashboard() {
        look("System Status overview", keeps());
        auto* dashboard = dynamic_cast<StatusBottomOverviewController*>(bottom("System Status Overview"));
        ASSERT_TRUE(dashboard);
        dashboard->scanBtn->performClick();
        ASSERT_TRUE(MainQueue::drainUntil([] { return SystemStatusService::scanStatus == -1; },
                                          std::chrono::seconds(120)));
        settle();
        ASSERT_EQ(split->currentRightTopController, "System Status Detail");
        look("System Status detail", keeps());
    }

    void walkModule(int position, const std::string& name) {
        left->moduleView->userSelectRow(position);
        settle();
        ASSERT_EQ(split->currentRightTopController, name + " Overview");
        look(name + " overview", keeps());
        auto* overview = dynamic_cast<ModuleBottomOverviewController*>(bottom(name + " Overview"));
        ASSERT_TRUE(overview) << name;
        overview->scanBtn->performClick();
        ASSERT_TRUE(MainQueue::drainUntil(
            [&] { return split->currentRightTopController == name + " Detail"; }, std::chrono::seconds(60)))
            << name;
        if (auto* shredder = dynamic_cast<ShredderTopDetailController*>(top(name + " Detail")))
            pick(*shredder);
        settle();
        look(name + " detail", keeps());
        // Each category's own list.
        auto* detail = dynamic_cast<ModuleTopDetailController*>(top(name + " Detail"));
        if (!detail || !detail->categoryTableView) return;
        for (std::int64_t row = 1; row < detail->categoryTableView->numberOfRows(); ++row) {
            detail->categoryTableView->scrollRowToVisible(row);
            detail->categoryTableView->userSelectRow(row);
            look(name + " detail, category " + std::to_string(row), false);
        }
    }

    // The Shredder's list holds what the user picked: a file with a long name and a folder.
    void pick(ShredderTopDetailController& shredder) {
        const fs::path home = fs::canonical(temp.home());
        const fs::path file = home / "Documents" / "Quarterly report for the board, final version.pdf";
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "pdf";
        const std::vector<std::string> urls = {
            URL::fileURLWithPath(file.string(), false).absoluteString(),
            URL::fileURLWithPath((home / "Documents").string(), true).absoluteString()};
        OpenPanel::setPresenter([urls](OpenPanel& panel) {
            panel.setURLs(urls);
            return modalResponseOK;
        });
        shredder.addFileBtn->performClick();
        MainQueue::drainUntil([] { return ShredService::sizing == 0 && !ShredService::shredFile.empty(); },
                              std::chrono::seconds(10));
    }

    void walkPopover() {
        ScreensFixture figures;
        LeftTableViewController::languageBundle = screens::languageFolder(code);
        figures.host.cpus(8, 2);
        figures.ticks(4000, 1500, 14000, 500);
        figures.host.write("/proc/self/mountinfo", "28 1 254:0 / / rw - ext4 /dev/nvme0n1p2 rw\n");
        // Totals as a real machine has them: not round.
        figures.memory(23.534803, 3.25, 7.5, 4.125, 1.75, 6.909803);
        figures.battery("Discharging", 3650, 5000, 312, 187);
        BatteryView::batteryIsOpen = true;
        Timer::ManualClock clock;
        StatusViewController popover;
        QWidget* view = popover.view();
        ASSERT_TRUE(view);
        view->show();
        screen = "popover";
        settle();
        const QPixmap shot = view->grab();
        if (keeps()) {
            EXPECT_TRUE(
                shot.save(QString::fromStdString(screens::screenshotPath(code + "-popover.png").string())));
        }
        view->hide();
        MainQueue::drain();
    }

    TempRoot temp;
    SampleHome sample;
    std::vector<Module> saved;
    std::unique_ptr<mainWindowController> controller;
    Window* window = nullptr;
    RightSplitController* split = nullptr;
    LeftTableViewController* left = nullptr;
    const std::set<std::string> texts = interfaceTexts();
    std::string code;
    std::string screen;
    // Each fault once, with the screens and languages it was seen on.
    std::map<std::string, std::set<std::string>> faults;
};

} // namespace

TEST_F(TextFitScreensTest, EveryTextOfEveryScreenFitsInEachLanguage) {
    const std::vector<std::pair<int, std::string>> modules = {
        {2, "Junk File"}, {3, "Clutter"},  {4, "LargeAndOld File"}, {6, "Duplicate"}, {7, "Similar"},
        {8, "Uninstall"}, {9, "Shredder"}, {10, "Extensions"},      {11, "Privacy"}};
    for (const char* c : codes) {
        code = c;
        // As the user's choice stored by the language menu, which the frame reads as it opens.
        UserDefaults::standard().set(PropertyList(code), SwitchLanguageService::LocalLanguageKey);
        screens::resetScanStates();
        openWindow();
        if (HasFatalFailure()) return;
        walkDashboard();
        if (HasFatalFailure()) return;
        for (const auto& [position, name] : modules) {
            walkModule(position, name);
            if (HasFatalFailure()) return;
        }
        closeWindow();
        walkPopover();
        if (HasFatalFailure()) return;
    }
    for (const auto& [fault, where] : faults) {
        std::string seen;
        for (const std::string& w : where)
            seen += (seen.empty() ? "" : ", ") + w;
        ADD_FAILURE() << fault << " on " << seen;
    }
}
