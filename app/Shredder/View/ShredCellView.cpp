/*
 * Builds a list row in code and shows its reveal button only while the pointer is inside.
 * fromLayout makes the subviews as children of the cell and wires the button, whose click passes
 * through both showFolder overloads to DetailCellView with the path held at that moment. The hover
 * handlers rely on the button that fromLayout creates, so a cell made by the constructor alone is
 * not ready for them.
 */
#include "app/Shredder/View/ShredCellView.hpp"

#include "app/View/DetailCellView.hpp"
#include "platform/appkit/Image.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

ShredCellView::ShredCellView(const Rect& frame) : TableCellView(frame) {}

std::unique_ptr<ShredCellView> ShredCellView::fromLayout() {
    auto cell = std::make_unique<ShredCellView>();
    auto* row = new QHBoxLayout(cell.get());
    row->setContentsMargins(14, 6, 14, 6);
    row->setSpacing(12);
    cell->categoryImage = new ImageView(cell.get());
    cell->categoryImage->setFixedSize(40, 40);
    row->addWidget(cell->categoryImage);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    cell->categoryTitle = new TextField(cell.get());
    cell->categoryTitle->setFixedHeight(24);
    cell->categoryTitle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cell->categoryDescription = new TextField(cell.get());
    cell->categoryDescription->setFixedHeight(20);
    cell->categoryDescription->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Cutting the middle keeps both the start of a long path and the file name at its end in view.
    cell->categoryDescription->setLineBreakMode(TextField::LineBreakMode::byTruncatingMiddle);
    texts->addWidget(cell->categoryTitle);
    texts->addWidget(cell->categoryDescription);
    // Only the text column stretches, so the icon and the button keep their fixed sizes at the two
    // ends.
    row->addLayout(texts, 1);
    cell->showFolderImg = new Button(cell.get());
    cell->showFolderImg->setBordered(false);
    cell->showFolderImg->setFixedSize(22, 22);
    cell->showFolderImg->setHidden(true);
    // The action can hold a plain pointer because the button is a child of the cell and is
    // destroyed with it.
    ShredCellView* owner = cell.get();
    cell->showFolderImg->setAction([owner](Button& sender) { owner->showFolder(&sender); });
    row->addWidget(cell->showFolderImg);
    return cell;
}

void ShredCellView::showFolder(QObject*) {
    showFolder();
}

void ShredCellView::showFolder() {
    DetailCellView::revealInFileViewer(path);
}

void ShredCellView::mouseEntered(const Event& event) {
    TableCellView::mouseEntered(event);
    showFolderImg->setImage(Image::named("SearchButtonIconActive"));
    showFolderImg->setHidden(false);
}

void ShredCellView::mouseExited(const Event& event) {
    TableCellView::mouseExited(event);
    showFolderImg->setHidden(true);
}

void ShredCellView::viewDidMoveToWindow() {
    TableCellView::viewDidMoveToWindow();
    addTrackingRect(bounds(), true);
}
