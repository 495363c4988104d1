/*
 * Takes the row's cell from the shared outline and fills in what the switch needs: its state, the
 * item's URL, the controller and whether a move is running.
 */
#include "app/Extensions/View/ExtensionDetailDD.hpp"

#include "app/Extensions/ExtensionMoveController.hpp"
#include "app/Extensions/ExtensionService.hpp"
#include "app/Extensions/View/ExtensionDetailCellView.hpp"

ExtensionDetailDD::ExtensionDetailDD(std::vector<std::shared_ptr<FolderInfo>> files)
    : DetailDD(std::move(files)) {
    cellIdentifier = ExtensionDetailCellView::cellViewName;
}

TableCellView* ExtensionDetailDD::outlineView(OutlineView& outlineView, TableColumn* viewFor,
                                              const OutlineItem& item) {
    auto* cell = dynamic_cast<ExtensionDetailCellView*>(DetailDD::outlineView(outlineView, viewFor, item));
    const auto node = item.as<FolderInfo>();
    if (!cell || !node) return cell;
    cell->isHiddenOrShow = ExtensionService::isSwitchedOff(node->url) ? 0 : 1;
    cell->cellPath = node->url;
    cell->parentController = moveController;
    // Comes after isHiddenOrShow is set, since the look depends on it; with no controller the
    // switch is enabled, but a click does nothing.
    cell->showState(moveController && moveController->isMoving(node->url.absoluteString()));
    return cell;
}
