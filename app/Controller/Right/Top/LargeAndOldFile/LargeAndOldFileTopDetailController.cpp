#include "app/Controller/Right/Top/LargeAndOldFile/LargeAndOldFileTopDetailController.hpp"

#include "app/View/CategoryDD.hpp"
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
    // The copies take their state, and the lists are redrawn, after the click.
    selectAllSameDetail(sender, moduleIndex, categoryRow, *detailOutlineView,
                        [this, alive = std::weak_ptr<bool>(alive_)] {
                            const auto living = alive.lock();
                            if (!living || !*living) return;
                            reloadData();
                            refreshBottom();
                        });
    refreshBottom();
}
