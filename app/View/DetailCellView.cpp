/*
 * Builds the widgets of a detail row and runs its reveal button through hover, click and the file
 * viewer. buildLayout creates the subviews and stores them in the outlets that the other methods
 * use. Entering the row shows the button; its click passes through both showFolder overloads to
 * revealInFileViewer, which takes the path last stored in the cell. The mouse handlers use the
 * button unchecked, so they need a cell whose button outlet is connected.
 */
#include "app/View/DetailCellView.hpp"

#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Image.hpp"
#include "platform/appkit/Workspace.hpp"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

// Matches the exact, case-sensitive spelling that rawValue returns, so the two must change
// together; other text gives an empty result.
std::optional<DetailCellView::Kind> DetailCellView::kind(const std::string& rawValue) {
    if (rawValue == "openSerive") return Kind::openSerive;
    if (rawValue == "closeSerive") return Kind::closeSerive;
    return std::nullopt;
}

std::string DetailCellView::rawValue(Kind kind) {
    return kind == Kind::openSerive ? "openSerive" : "closeSerive";
}

DetailCellView::DetailCellView(const Rect& frame) : TableCellView(frame) {}

std::unique_ptr<DetailCellView> DetailCellView::fromLayout() {
    auto cell = std::make_unique<DetailCellView>();
    buildLayout(*cell);
    return cell;
}

void DetailCellView::buildLayout(DetailCellView& cell) {
    auto* row = new QHBoxLayout(&cell);
    row->setContentsMargins(6, 3, 12, 3);
    row->setSpacing(8);

    cell.detailCheck = Button::checkbox("", &cell);
    cell.detailCheck->setAllowsMixedState(true);
    cell.detailCheck->setFixedSize(20, 20);
    row->addWidget(cell.detailCheck);

    cell.detailImage = new ImageView(&cell);
    cell.detailImage->setFixedSize(30, 30);
    row->addWidget(cell.detailImage);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    cell.detailTitle = new TextField(&cell);
    cell.detailTitle->setFixedHeight(20);
    cell.detailTitle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cell.detailPath = new TextField(&cell);
    cell.detailPath->setFixedHeight(17);
    cell.detailPath->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cell.detailPath->setLineBreakMode(TextField::LineBreakMode::byTruncatingMiddle);
    texts->addWidget(cell.detailTitle);
    texts->addWidget(cell.detailPath);
    // The stretch of 1 gives spare width to the name and path, as the other columns have fixed
    // sizes.
    row->addLayout(texts, 1);

    cell.showFileBTN = new Button(&cell);
    cell.showFileBTN->setBordered(false);
    cell.showFileBTN->setFixedSize(22, 22);
    cell.showFileBTN->setHidden(true);
    DetailCellView* owner = &cell;
    // The lambda holds a bare pointer to the cell, which stays valid because the button is the
    // cell's child and dies with it. Going through showFolder lets a subclass's override of the
    // virtual overload run.
    cell.showFileBTN->setAction([owner](Button& sender) { owner->showFolder(&sender); });
    row->addWidget(cell.showFileBTN);

    cell.detailSize = new TextField(&cell);
    cell.detailSize->setAlignment(TextAlignment::right);
    cell.detailSize->setFixedSize(84, 20);
    row->addWidget(cell.detailSize);

    cell.detailDate = new TextField(&cell);
    cell.detailDate->setAlignment(TextAlignment::right);
    cell.detailDate->setFixedSize(124, 20);
    row->addWidget(cell.detailDate);
}

void DetailCellView::resizeEvent(QResizeEvent* event) {
    TableCellView::resizeEvent(event);
    // A cell made by the constructor alone has no outlets, yet can still be resized.
    if (!detailDate || !detailSize) return;
    // A width of 459 hides the date and 460 keeps it.
    const bool narrow = event->size().width() < narrowWidth;
    detailDate->setHidden(narrow);
    detailSize->setToolTipText(narrow ? detailDate->stringValue() : "");
}

void DetailCellView::showFolder(QObject*) {
    showFolder();
}

void DetailCellView::showFolder() {
    revealInFileViewer(path);
}

void DetailCellView::revealInFileViewer(const std::string& path) {
    if (Workspace::shared().selectFile(path, "")) return;
    // Shown as they stand in every interface language.
    Alert alert;
    alert.messageText = "ERROR";
    alert.informativeText = "This file can not be opened!";
    alert.icon = Image::named("AppIcon");
    alert.addButton("OK");
    alert.runModal();
}

void DetailCellView::mouseEntered(const Event& event) {
    TableCellView::mouseEntered(event);
    showFileBTN->setImage(Image::named("SearchButtonIconActive"));
    showFileBTN->setHidden(false);
}

void DetailCellView::mouseExited(const Event& event) {
    TableCellView::mouseExited(event);
    showFileBTN->setHidden(true);
}

void DetailCellView::viewDidMoveToWindow() {
    TableCellView::viewDidMoveToWindow();
    addTrackingRect(bounds(), true);
}
