/*
 * Runs one scan over the dashboard's module rows and shows how each row stands. The first
 * appearance calls scan(), which marks every row as scanning or skipped and passes callbacks to
 * the service. Each module's end comes back through done(), which moves to the main queue, updates
 * the row, that module's overview and the bottom half, and then counts the row in scanDone(). Row
 * states live in the shared module table and scanStatus in the service, so both outlast this
 * controller. scanStatus goes from 0 to 1 when the scan starts and to -1 when the last row has
 * ended.
 */
#include "app/Controller/Right/Top/SystemStatus/StatusTopDetailController.hpp"

#include "app/AppModuleService.hpp"
#include "app/Controller/Left/LeftTabSwitchController.hpp"
#include "app/Controller/Left/LeftTableViewController.hpp"
#include "app/Controller/Right/Bottom/ModuleBottomOverviewController.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/Bottom/RunningBrowserCheck.hpp"
#include "app/Controller/Right/Bottom/SystemStatus/StatusBottomDetailController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/ModuleTopOverviewController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"
#include "app/ModuleCleanService.hpp"
#include "app/SystemStatus/SystemStatusService.hpp"
#include "app/SystemStatus/View/SystemStatusCategoryDD.hpp"
#include "app/SystemStatus/View/SystemStatusCellView.hpp"
#include "platform/appkit/TableView.hpp"
#include "platform/dispatch/DispatchQueue.hpp"

#include <QVBoxLayout>

#include <set>

namespace {

// The rows of the scan: the categories of the dashboard's own module-table entry.
std::vector<Category>* rows() {
    // The result points into the shared module table, so a state written through it stays there.
    // It is null when the index lies outside the table or the entry has no categories, and callers
    // must check for that.
    auto& modules = AppModuleService::appModules();
    const auto index = static_cast<std::size_t>(SystemStatusService::moduleIndex);
    if (index >= modules.size() || !modules[index].categories) return nullptr;
    return &*modules[index].categories;
}

// Turns a row's title into the key used for the scan and view status tables and for the "<key>
// Overview" tab names. A title containing "Uninstaller" gives "Uninstall"; other titles are used
// unchanged.
std::string keyOfRow(const Category& row) {
    return row.title.find("Uninstaller") != std::string::npos ? "Uninstall" : row.title;
}

} // namespace

StatusTopDetailController::StatusTopDetailController() = default;

StatusTopDetailController::~StatusTopDetailController() {
    *alive_ = false;
    // The table holds plain pointers to cateDD, which is destroyed with this object's members, so
    // they are cleared first. The table itself may already be gone, in which case categoryView is
    // null.
    if (categoryView) {
        categoryView->setDataSource(nullptr);
        categoryView->setDelegate(nullptr);
    }
}

void StatusTopDetailController::loadView() {
    auto* root = new View();
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(24, 24, 24, 8);
    categoryView = new TableView(root);
    categoryView->setFrameShape(QFrame::NoFrame);
    categoryView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    categoryView->registerLayout(SystemStatusCategoryDD::cellName, &SystemStatusCellView::fromLayout);
    layout->addWidget(categoryView, 1);
    setView(root);
}

void StatusTopDetailController::viewWillAppear() {
    RightTopViewController::viewWillAppear();
    view();
    reloadData();
    // Only 0 starts a scan. Coming back while one runs (1) or after it has ended (-1) just shows
    // the rows again.
    if (SystemStatusService::scanStatus == 0) scan();
}

void StatusTopDetailController::reloadData() {
    reloadCategory();
}

void StatusTopDetailController::selectRow(std::int64_t) {}

void StatusTopDetailController::reloadCategory() {
    view();
    std::vector<Category>* current = rows();
    // The table works from a copy of the rows, so a changed state shows only after another
    // reloadCategory(). A missing module entry gives an empty list.
    const std::vector<Category> cates = current ? *current : std::vector<Category>{};
    if (!cateDD) {
        cateDD =
            std::make_unique<SystemStatusCategoryDD>(cates, [this](std::int64_t row) { selectRow(row); });
        categoryView->setDataSource(cateDD.get());
        categoryView->setDelegate(cateDD.get());
        // Wired once, when the data source is made; later reloads only replace its rows.
        cateDD->selectEvent = [this](std::int64_t moduleIndex) { converToNewView(moduleIndex); };
    }
    cateDD->reloadData(cates);
    categoryView->reloadData();
}

// Null unless the bottom tab has a child of this type, so every caller tests the result.
StatusBottomDetailController* StatusTopDetailController::bottomDetail() const {
    return dynamic_cast<StatusBottomDetailController*>(
        RightSplitController::tabChild(rightBottomTabSwitchController, "System Status Detail"));
}

void StatusTopDetailController::scan() {
    // Set before any work starts, so that appearing again during the scan does not start a second
    // one. The count of ended rows starts again from 0 with it.
    SystemStatusService::scanStatus = 1;
    scanDoneNumber = 0;
    std::set<std::int64_t> skipped;
    if (std::vector<Category>* current = rows()) {
        // Asked once before the loop, so one answer holds for the whole scan.
        const bool browser =
            RunningBrowserCheck::runningBrowserKey(RunningBrowserCheck::Asker::dashboard).has_value();
        for (Category& row : *current) {
            const std::string key = keyOfRow(row);
            const auto position = SystemStatusService::positionOf(key);
            // Cleaning is tested before the browser, so a Privacy row that is being cleaned
            // reports the cleaning. A skipped row leaves scanDict and viewStatusDict as they were,
            // and its position goes to the service in the skipped set. A key without a position
            // cannot be skipped.
            if (position && ModuleCleanService::isCleaning(*position)) {
                row.state = SystemStatusCategoryDD::skippedCleaning;
                skipped.insert(*position);
                continue;
            }
            if (position && key == "Privacy" && browser) {
                row.state = SystemStatusCategoryDD::skippedBrowser;
                skipped.insert(*position);
                continue;
            }
            row.state = SystemStatusCategoryDD::scanning;
            // 1 marks a module as scanning; done() changes it to -1.
            SystemStatusService::scanDict[key] = 1;
            RightSplitController::viewStatusDict[key] = 0;
            // The module's own overview counts this scan's steps from nothing, against this scan's
            // scale.
            if (auto* top = dynamic_cast<ModuleTopOverviewController*>(
                    RightSplitController::tabChild(rightTopTabSwitchController, key + " Overview")))
                top->prepareScan();
        }
    }
    SystemStatusService::Progress progress;
    SystemStatusService::ShowPercent percent;
    if (StatusBottomDetailController* bottom = bottomDetail()) {
        bottom->startScan();
        // The bottom controller can go away independently of this one, so its callbacks test its
        // own flag. Without a bottom controller, progress and percent stay default-constructed.
        std::weak_ptr<bool> alive = bottom->aliveFlag();
        progress = [bottom, alive](const std::string& text, std::int64_t size) {
            if (auto a = alive.lock(); a && *a) bottom->progress(text, size);
        };
        percent = [bottom, alive](float step, std::int64_t moduleIndex) {
            if (auto a = alive.lock(); a && *a) bottom->showPercent(step, moduleIndex);
        };
    }
    std::weak_ptr<bool> alive = alive_;
    // scanDone() waits for as many ends as there are rows, so the scan finishes only if the
    // skipped modules are reported through the last callback too.
    SystemStatusService::scan(
        progress, percent,
        [this, alive](std::int64_t moduleIndex) {
            if (auto a = alive.lock(); a && *a) done(moduleIndex);
        },
        skipped);
}

void StatusTopDetailController::done(std::int64_t moduleIndex) {
    // The service may call from another thread, while the counter, the rows and the views are
    // handled on the main queue. The flag is tested again inside the block, because the controller
    // can go away between posting and running.
    DispatchQueue::main().async([this, moduleIndex, alive = std::weak_ptr<bool>(alive_)] {
        if (auto a = alive.lock(); !a || !*a) return;
        const std::string key =
            RightSplitController::viewNumberConvertViewName(static_cast<int>(moduleIndex));
        std::vector<Category>* current = rows();
        bool passedOver = false;
        if (current) {
            for (std::size_t row = 0; row < current->size(); ++row) {
                if (SystemStatusCategoryDD::moduleIndexOfRow(static_cast<std::int64_t>(row)) != moduleIndex)
                    continue;
                Category& category = (*current)[row];
                // Read before the state is overwritten, since the skipped states are the only
                // record here that the module did not scan.
                passedOver = category.state == SystemStatusCategoryDD::skippedCleaning ||
                             category.state == SystemStatusCategoryDD::skippedBrowser;
                if (!passedOver) category.state = SystemStatusCategoryDD::ended;
            }
        }
        // A module passed over keeps its own state and hears nothing: it did not scan.
        if (!passedOver && SystemStatusService::positionOf(key)) {
            SystemStatusService::scanDict[key] = -1;
            if (auto* overview = dynamic_cast<ModuleBottomOverviewController*>(
                    RightSplitController::tabChild(rightBottomTabSwitchController, key + " Overview"))) {
                // The module chosen in the left list gets scanDone(); one that is not on screen
                // gets systemScanDone().
                if (convertView(moduleIndex))
                    overview->scanDone();
                else
                    overview->systemScanDone();
            }
        }
        if (StatusBottomDetailController* bottom = bottomDetail()) bottom->moduleEnded(moduleIndex);
        // The row is redrawn before it is counted, so the last row already shows its end when the
        // whole scan is closed.
        reloadCategory();
        scanDone();
    });
}

bool StatusTopDetailController::convertView(std::int64_t moduleIndex) {
    auto* list = leftTabSwitchController
                     ? dynamic_cast<LeftTableViewController*>(leftTabSwitchController->child(0))
                     : nullptr;
    // Without a left list the comparison uses -1, which no module index from 0 up can equal.
    return (list ? list->currentRow : -1) == moduleIndex;
}

void StatusTopDetailController::scanDone() {
    scanDoneNumber += 1;
    const std::vector<Category>* current = rows();
    // With 8 rows, calls 1 to 7 return here and the eighth goes on to close the scan. The test is
    // for equality, so each row must be counted exactly once per scan.
    if (!current || scanDoneNumber != static_cast<std::int64_t>(current->size())) return;
    SystemStatusService::scanStatus = -1;
    if (StatusBottomDetailController* bottom = bottomDetail()) bottom->scanDone();
}

void StatusTopDetailController::converToNewView(std::int64_t moduleIndex) {
    if (!leftTabSwitchController) return;
    if (auto* list = dynamic_cast<LeftTableViewController*>(leftTabSwitchController->child(0)))
        list->convertToNewView(moduleIndex, 1);
}
