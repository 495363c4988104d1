/*
 * Shows groups of similar photos in a category list, the chosen group's photos in an outline and
 * one photo as a preview beneath it. A list row is turned into a group through categoryIndex(),
 * and the group found that way feeds both the preview and the ticks. Ticks go to shared update
 * routines together with a callback from afterCopies(), which brings the lists, the select-all
 * boxes and the bottom half up to date once the copies are marked. Handlers that take a click
 * first turn away the placeholder group. The callbacks may run after the screen has gone, so they
 * test a shared flag before touching it.
 */
#include "app/Controller/Right/Top/Similar/SimilarTopDetailController.hpp"

#include "app/Similar/SimilarFolderInfo.hpp"
#include "app/Similar/SimilarService.hpp"
#include "app/Similar/View/SimilarCategoryDD.hpp"
#include "app/Similar/View/SimilarCellView.hpp"
#include "app/View/CategoryDD.hpp"
#include "app/View/DetailDD.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/ImageView.hpp"
#include "platform/appkit/OutlineView.hpp"
#include "platform/appkit/TableView.hpp"
#include "platform/foundation/URL.hpp"

#include <QLayout>
#include <QVBoxLayout>

namespace {
ModuleTopDetailController::Parts similarParts() {
    ModuleTopDetailController::Parts parts;
    parts.on = ModuleTopDetailController::Parts::List::categories;
    return parts;
}
} // namespace

SimilarTopDetailController::SimilarTopDetailController()
    : ModuleTopDetailController("Similar", similarParts()) {}

// Callbacks hold the flag weakly. Setting it false also stops one that has already locked it while
// the object is being taken down.
SimilarTopDetailController::~SimilarTopDetailController() {
    *alive_ = false;
}

// The preview goes under the outline, in the column the outline had to itself.
void SimilarTopDetailController::loadView() {
    ModuleTopDetailController::loadView();
    // The new column takes the outline's place in the layout before the outline is added to the
    // column's own stack. replaceWidget() hands back the old layout item, which the caller owns.
    // Deleting it frees the item, not the outline.
    auto* column = new QWidget(view());
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    delete view()->layout()->replaceWidget(detailOutlineView, column);
    stack->addWidget(detailOutlineView, 1);
    showImageView = new ImageView(column);
    showImageView->setFixedHeight(190);
    stack->addWidget(showImageView);
    // Each cell made here sends its check box to categoryUpdateStatus(), which finds the row from
    // the box itself, so the closure need not remember a row.
    categoryTableView->registerLayout(SimilarCellView::cellViewName, [this] {
        auto cell = SimilarCellView::fromLayout();
        cell->categoryCheck->setAction([this](Button& b) { categoryUpdateStatus(b); });
        return cell;
    });
}

void SimilarTopDetailController::reloadCategory() {
    // Made once, and before the base class reload, so that the reload finds this screen's own data
    // source in place.
    if (categoryTableView && !categoryDD) {
        categoryDD = std::make_unique<SimilarCategoryDD>(
            categories(), [this](std::int64_t row) { selectCategoryRow(row); });
        categoryTableView->setDelegate(categoryDD.get());
        categoryTableView->setDataSource(categoryDD.get());
    }
    ModuleTopDetailController::reloadCategory();
}

void SimilarTopDetailController::reloadData() {
    view();
    // A selection beyond the end of a shorter list moves to its last group.
    const std::vector<Category> groups = categories();
    const auto n = static_cast<std::int64_t>(groups.size());
    // With row 4 chosen and 3 groups left, 3 <= 4 moves the row to 2. With no groups the row
    // becomes 0, and later lookups must still cope with there being no group.
    if (n <= categoryRow) categoryRow = n > 0 ? n - 1 : 0;
    ModuleTopDetailController::reloadData();
}

void SimilarTopDetailController::reloadDetail() {
    ModuleTopDetailController::reloadDetail();
    if (!detailDD) return;
    // Set only when no handler is there yet, so repeated reloads keep the first one.
    if (!detailDD->selectDetailEvent)
        detailDD->selectDetailEvent = [this](const URL& url) { reloadShowImageView(url); };
    // The group's first photo; a search that leaves no group keeps the last preview.
    const std::optional<std::int64_t> index = categoryIndex(categoryRow);
    const std::vector<Category> groups = categories();
    // The sign is tested before the cast, since -1 as a std::size_t would be a huge number. The
    // upper bound covers an index past the end of the group list.
    if (!index || *index < 0 || static_cast<std::size_t>(*index) >= groups.size()) return;
    const Category& group = groups[static_cast<std::size_t>(*index)];
    if (!group.files.empty()) reloadShowImageView(group.files.front()->url);
}

void SimilarTopDetailController::reloadShowImageView(const URL& url) {
    if (!showImageView) return;
    // An empty path skips the file read. Both that and a failed load leave photo empty, which
    // selects the default icon.
    const std::string path = handleString(url.absoluteString());
    std::optional<Image> photo = path.empty() ? std::nullopt : Image::contentsOfFile(path);
    showImageView->setImage(photo ? photo : Image::named(SimilarService::defaultIcon));
}

bool SimilarTopDetailController::showsPlaceholder() const {
    return SimilarFolderInfo::isPlaceholderList(categories());
}

void SimilarTopDetailController::refuse(Button& box) {
    box.setState(StateOff);
    showPopup(UIUtil::localizedString("Error"), UIUtil::localizedString("Empty category can't be choose"));
    refreshBottom();
}

void SimilarTopDetailController::categoryUpdateStatus(Button& sender) {
    const std::vector<Category> groups = categories();
    // The clicked box is traced to its table row and then to a group index. Only an index that
    // lands on a placeholder is refused here; a row that resolves to no group goes on to the base
    // class.
    const std::optional<std::int64_t> index =
        categoryTableView ? categoryIndex(categoryTableView->row(&sender)) : std::nullopt;
    if (index && *index >= 0 && static_cast<std::size_t>(*index) < groups.size() &&
        SimilarFolderInfo::isPlaceholder(groups[static_cast<std::size_t>(*index)]))
        return refuse(sender);
    ModuleTopDetailController::categoryUpdateStatus(sender);
}

void SimilarTopDetailController::detailUpdateStatus(Button& sender) {
    if (!detailOutlineView) return;
    const std::int64_t row = detailOutlineView->row(&sender);
    // The item is asked for only when the box was found in the outline. The node then shows
    // whether this row is the placeholder, even if the list as a whole is not.
    const auto node = row >= 0 ? detailOutlineView->item(row).as<FolderInfo>() : nullptr;
    if (showsPlaceholder() || (node && SimilarFolderInfo::isPlaceholder(*node))) return refuse(sender);
    const std::optional<std::int64_t> index = categoryIndex(categoryRow);
    if (row < 0 || !index) return;
    // The outline keeps its rows after a single tick, so the callback is told not to rebuild it.
    detailSameFileUpdateState(sender, moduleIndex, *detailOutlineView, row, *index, afterCopies(false));
    // The group's own mark at once, its copies' groups once they have their ticks.
    showGroupMarks();
    refreshBottom();
}

void SimilarTopDetailController::tickCategory(Button& sender, std::int64_t index) {
    if (!categoryTableView) return;
    // The group index is passed on as it came, and the callback refreshes the marks in the other
    // groups later.
    cateSameFileUpdateState(sender, moduleIndex, *categoryTableView, index, afterCopies(false));
    // The select-alls, shown as the outline follows the click, read the group's new mark.
    if (categoryDD) categoryDD->reloadData(categories());
}

void SimilarTopDetailController::showGroupMarks() {
    if (categoryDD && categoryTableView) {
        categoryDD->reloadData(categories());
        categoryTableView->reloadData();
        // The current row is selected again after the table reload. An empty filtered list has no
        // row to select.
        if (!categoryDD->filterFiles.empty()) categoryTableView->selectRowIndexes({categoryRow}, false);
    }
    showSelectAllStates();
}

void SimilarTopDetailController::selectAllCategoryAction(Button& sender) {
    // The click has already changed the box, so it is put back to off before leaving.
    if (showsPlaceholder()) return sender.setState(StateOff);
    ModuleTopDetailController::selectAllCategoryAction(sender);
}

void SimilarTopDetailController::selectAllDetailAction(Button& sender) {
    if (showsPlaceholder()) return sender.setState(StateOff);
    const std::optional<std::int64_t> index = categoryIndex(categoryRow);
    if (!detailOutlineView || !index) return;
    // Here the callback rebuilds through reloadData(), unlike after a single tick, so the row is
    // clamped and the outline filled afresh.
    selectAllSameDetail(sender, moduleIndex, *index, *detailOutlineView, afterCopies(true));
    refreshBottom();
}

std::function<void()> SimilarTopDetailController::afterCopies(bool rebuildOutline) {
    // The weak pointer does not keep the flag alive, so lock() fails once the controller is gone.
    // The test must come before any member is used.
    return [this, alive = std::weak_ptr<bool>(alive_), rebuildOutline] {
        if (auto a = alive.lock(); !a || !*a) return;
        if (rebuildOutline) {
            reloadData();
        } else {
            // The outline keeps its rows, order and expanded items; its boxes take the marks.
            if (detailOutlineView) detailOutlineView->reloadData();
            showGroupMarks();
        }
        refreshBottom();
    };
}
