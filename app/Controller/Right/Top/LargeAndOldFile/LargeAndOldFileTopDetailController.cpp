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

// What follows the ticks of the copies: the category table is redrawn once they have their
// state, so it shows every category's new state, and the outline's boxes show the table: the row
// clicked, or, after a category's tick, every row and the select-alls.
std::function<void()> LargeAndOldFileTopDetailController::afterCopies(std::optional<std::int64_t> row) {
    return [this, alive = std::weak_ptr<bool>(alive_), row] {
        const auto living = alive.lock();
        if (!living || !*living) return;
        if (categoryDD && categoryTableView) {
            categoryDD->reloadData(categories());
            categoryTableView->reloadData();
            categoryTableView->selectRowIndexes({categoryRow}, false);
        }
        if (detailOutlineView && row && *row < detailOutlineView->numberOfRows())
            detailOutlineView->reloadData({*row}, {0});
        if (detailOutlineView && !row) {
            detailOutlineView->reloadData();
            showSelectAllStates();
        }
        refreshBottom();
    };
}

// The copies in the other categories take the state on the main queue after this click.
void LargeAndOldFileTopDetailController::detailUpdateStatus(Button& sender) {
    if (!detailOutlineView) return;
    const std::int64_t row = detailOutlineView->row(&sender);
    if (row < 0) return;
    detailSameFileUpdateState(sender, moduleIndex, *detailOutlineView, row, categoryRow, afterCopies(row));
    refreshBottom();
}

void LargeAndOldFileTopDetailController::tickCategory(Button& sender, std::int64_t index) {
    if (!categoryTableView) return;
    cateSameFileUpdateState(sender, moduleIndex, *categoryTableView, index, afterCopies(std::nullopt));
    // The select-alls, shown as the outline follows the click, read the category's new mark.
    if (categoryDD) categoryDD->reloadData(categories());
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
