// One module's four screens in the real frame, offscreen, over the sample home: the set-up and
// tear-down of the window and the module's table, and the helpers that click, drain, find the
// boxes and take pictures. Each module's screen test names its four controllers.

#pragma once

#include "app/Controller/Left/LeftTableViewController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/mainWindowController.hpp"
#include "app/FolderInfo.hpp"
#include "app/Similar/View/SimilarCellView.hpp"
#include "app/View/CategoryCellView.hpp"
#include "app/View/CategoryDD.hpp"
#include "app/View/DetailCellView.hpp"
#include "app/View/DetailDD.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/OutlineView.hpp"
#include "platform/appkit/TableView.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "tests/app/View/ScreensSupport.hpp"
#include "tests/support/BusyGlobalQueue.hpp"
#include "tests/support/SampleHome.hpp"
#include "tests/support/TempRoot.hpp"

#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace screens {

class ModuleScreensFixture : public ScreenTest {
protected:
    ModuleScreensFixture(std::size_t moduleIndex, std::string moduleName, int width, int height);

    void SetUp() override;
    void TearDown() override;

    std::vector<Category>& categories();
    void chooseModule();
    void waitForScan();
    void shoot(const std::string& name);
    // Runs what the ticks posted: the copies' states and the refreshes after them, which come
    // from a search on the global queue, until `reached` holds.
    void settle(const std::function<bool()>& reached = [] { return true; });
    ViewController* topChild(const std::string& tab) const;
    ViewController* bottomChild(const std::string& tab) const;

    static bool onDisk(const std::string& path);
    static std::string bytes(std::int64_t n);

    const std::size_t moduleIndex;
    const std::string moduleName;
    const int width;
    const int height;

    TempRoot temp;
    SampleHome sample;
    std::optional<std::vector<Category>> saved;
    std::unique_ptr<mainWindowController> controller;
    Window* window = nullptr;
    RightSplitController* split = nullptr;
    LeftTableViewController* left = nullptr;
};

template <class TopOverview, class TopDetail, class BottomOverview, class BottomDetail>
class ModuleScreens : public ModuleScreensFixture {
protected:
    using ModuleScreensFixture::ModuleScreensFixture;

    void SetUp() override {
        ModuleScreensFixture::SetUp();
        if (HasFatalFailure()) return;
        topOverview = dynamic_cast<TopOverview*>(topChild(moduleName + " Overview"));
        topDetail = dynamic_cast<TopDetail*>(topChild(moduleName + " Detail"));
        bottomOverview = dynamic_cast<BottomOverview*>(bottomChild(moduleName + " Overview"));
        bottomDetail = dynamic_cast<BottomDetail*>(bottomChild(moduleName + " Detail"));
        ASSERT_TRUE(topOverview && topDetail && bottomOverview && bottomDetail)
            << moduleName << " screens in their slots";
    }

    void scanToDetail() {
        chooseModule();
        bottomOverview->scan();
        waitForScan();
    }
    void showCategory(std::size_t category) {
        topDetail->categoryTableView->userSelectRow(static_cast<std::int64_t>(category));
        ASSERT_EQ(topDetail->categoryRow, static_cast<std::int64_t>(category));
    }
    Button* categoryBox(std::size_t category) {
        topDetail->categoryTableView->scrollRowToVisible(static_cast<std::int64_t>(category));
        QApplication::processEvents();
        View* view = topDetail->categoryTableView->view(static_cast<std::int64_t>(category));
        if (auto* similar = dynamic_cast<SimilarCellView*>(view)) return similar->categoryCheck.data();
        auto* cell = dynamic_cast<CategoryCellView*>(view);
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
    // The paths of every group's files as the scan found them, first row first.
    std::vector<std::vector<std::string>> pathsByGroup() {
        std::vector<std::vector<std::string>> found;
        for (const Category& g : categories()) {
            found.emplace_back();
            for (const auto& f : g.files)
                found.back().push_back(f->url.path());
        }
        return found;
    }
    // Clicks Clean with its alert answered by `reply` and, unless that cancels, waits for the
    // clean to end.
    void cleanAnswering(ModalResponse reply) {
        answer = reply;
        const std::size_t before = alerts.size();
        bottomDetail->cleanBtn->performClick();
        EXPECT_EQ(alerts.size(), before + 1);
        if (reply != alertThirdButtonReturn) {
            EXPECT_TRUE(MainQueue::drainUntil([&] { return bottomDetail->cleanBtn->isEnabled(); },
                                              std::chrono::seconds(30)));
        }
        MainQueue::drain();
        QApplication::processEvents();
    }
    // Unticks the shown row of `file` while the global queue is held busy and clicks Clean with its
    // alert answered: `copy`, the same file listed elsewhere, is unticked as the clean starts,
    // before the queue goes on. Waits for the done view.
    void cleanRightAfterUnticking(const FolderInfo& file, const FolderInfo& copy,
                                  const std::string& copyWhere) {
        BusyGlobalQueue busy;
        detailBox(file.name)->performClick();
        ASSERT_EQ(file.checked, 0);
        answer = alertFirstButtonReturn;
        bottomDetail->cleanBtn->performClick();
        EXPECT_EQ(copy.checked, 0) << "the tick reached " << copyWhere << " as the clean started";
        busy.release();
        ASSERT_TRUE(MainQueue::drainUntil([&] { return split->currentRightTopController == "cleanDoneView"; },
                                          std::chrono::seconds(30)));
        MainQueue::drain();
    }

    TopOverview* topOverview = nullptr;
    TopDetail* topDetail = nullptr;
    BottomOverview* bottomOverview = nullptr;
    BottomDetail* bottomDetail = nullptr;
};

} // namespace screens
