#include "app/Controller/Right/Top/LargeAndOldFile/LargeAndOldFileTopDetailController.hpp"

#include "app/CategoryDD.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/OutlineView.hpp"
#include "platform/appkit/TableView.hpp"
#include "platform/dispatch/DispatchQueue.hpp"

LargeAndOldFileTopDetailController::LargeAndOldFileTopDetailController()
    : ModuleTopDetailController("LargeAndOld File", Parts{}) {}

LargeAndOldFileTopDetailController::~LargeAndOldFileTopDetailController() {
    *alive_ = false;
}

void LargeAndOldFileTopDetailController::viewWillAppear() {
    view();
    // The file list's box keeps the title of the layout, or of its last click, when the screen
    // comes back.
    const std::string detailTitle = selectAllDetailBtn ? selectAllDetailBtn->title() : std::string();
    ModuleTopDetailController::viewWillAppear();
    if (selectAllDetailBtn) selectAllDetailBtn->setTitle(detailTitle);
}

// The copies in the other categories take the state on the main queue after this click; the
// category table is redrawn once they have it, so it shows both categories' new states.
void LargeAndOldFileTopDetailController::detailUpdateStatus(Button& sender) {
    if (!detailOutlineView) return;
    const std::int64_t row = detailOutlineView->row(&sender);
    if (row < 0) return;
    auto refresh = [this, alive = std::weak_ptr<bool>(alive_), row] {
        const auto living = alive.lock();
        if (!living || !*living) return;
        if (categoryDD && categoryTableView) {
            categoryDD->reloadData(categories());
            categoryTableView->reloadData();
            categoryTableView->selectRowIndexes({categoryRow}, false);
        }
        if (detailOutlineView && row < detailOutlineView->numberOfRows())
            detailOutlineView->reloadData({row}, {0});
        refreshBottom();
    };
    detailSameFileUpdateState(sender, moduleIndex, *detailOutlineView, row, categoryRow, refresh);
    refreshBottom();
}

void LargeAndOldFileTopDetailController::selectAllDetailAction(Button& sender) {
    if (!detailOutlineView) return;
    selectAllSameDetail(sender, moduleIndex, categoryRow, *detailOutlineView, coalescedReload());
    refreshBottom();
}

// Every row of a select-all asks for a reload once its copies have their state. The requests that
// come while one reload waits on the main queue are served by it, so a long list is redrawn a
// few times, not once per row, and always after the last copy.
std::function<void()> LargeAndOldFileTopDetailController::coalescedReload() {
    return [this, alive = std::weak_ptr<bool>(alive_)] {
        const auto living = alive.lock();
        if (!living || !*living || reloadPending_) return;
        reloadPending_ = true;
        DispatchQueue::main().async([this, alive] {
            const auto still = alive.lock();
            if (!still || !*still) return;
            reloadPending_ = false;
            reloadData();
            refreshBottom();
        });
    };
}
