/*
 * Builds the item row's cell by replacing the shared layout's check box with a switch button,
 * whose click passes the row's URL to the controller.
 */
#include "app/Extensions/View/ExtensionDetailCellView.hpp"

#include "app/Extensions/ExtensionMoveController.hpp"
#include "platform/appkit/Image.hpp"

#include <QHBoxLayout>

ExtensionDetailCellView::ExtensionDetailCellView(const Rect& frame) : DetailCellView(frame) {}

std::unique_ptr<ExtensionDetailCellView> ExtensionDetailCellView::fromLayout() {
    auto cell = std::make_unique<ExtensionDetailCellView>();
    buildLayout(*cell);
    delete cell->detailCheck.data();
    cell->moveBtn = new Button(cell.get());
    cell->moveBtn->setBordered(false);
    cell->moveBtn->setFixedSize(44, 24);
    // A plain pointer is enough: the button is the cell's child and is destroyed with it.
    ExtensionDetailCellView* owner = cell.get();
    cell->moveBtn->setAction([owner](Button&) { owner->moveFile(); });
    if (auto* row = dynamic_cast<QHBoxLayout*>(cell->layout())) row->addWidget(cell->moveBtn);
    return cell;
}

// Set isHiddenOrShow before calling this, since the picture is chosen from it.
void ExtensionDetailCellView::showState(bool moving) {
    if (!moveBtn) return;
    moveBtn->setHidden(false);
    moveBtn->setImage(Image::named(isHiddenOrShow == 0 ? "ExtensionUnSelect" : "ExtensionSelect"));
    moveBtn->setEnabled(!moving);
}

void ExtensionDetailCellView::moveFile() {
    if (!cellPath || !parentController) return;
    parentController->moveItem(*cellPath);
}
