#include "app/View/CategoryCellView.hpp"

#include "platform/appkit/QtConversions.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr int titleLines = 3;
constexpr int descriptionLines = 6;
constexpr int sizeWidth = 72;
constexpr int verticalMargin = 4;
constexpr int textSpacing = 2;
} // namespace

CategoryCellView::CategoryCellView(const Rect& frame) : TableCellView(frame) {}

std::unique_ptr<CategoryCellView> CategoryCellView::fromLayout() {
    auto cell = std::make_unique<CategoryCellView>();
    buildLayout(*cell);
    return cell;
}

void CategoryCellView::buildLayout(CategoryCellView& cell) {
    auto* row = new QHBoxLayout(&cell);
    row->setContentsMargins(6, verticalMargin, 8, verticalMargin);
    row->setSpacing(8);

    cell.categoryCheck = Button::checkbox("", &cell);
    cell.categoryCheck->setAllowsMixedState(true);
    cell.categoryCheck->setFixedSize(20, 20);
    row->addWidget(cell.categoryCheck);

    cell.categoryImage = new ImageView(&cell);
    cell.categoryImage->setFixedSize(36, 36);
    row->addWidget(cell.categoryImage);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(textSpacing);
    texts->addStretch(1);
    // A long title takes more lines rather than being cut ("System Cache" and "System Logs" must
    // stay apart); the description wraps under it.
    cell.categoryTitle = new TextField(&cell);
    cell.categoryTitle->setMaximumNumberOfLines(titleLines);
    cell.categoryTitle->setFixedHeight(20);
    cell.categoryTitle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cell.categoryDescription = new TextField(&cell);
    cell.categoryDescription->setMaximumNumberOfLines(descriptionLines);
    cell.categoryDescription->setFixedHeight(17);
    cell.categoryDescription->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    texts->addWidget(cell.categoryTitle);
    texts->addWidget(cell.categoryDescription);
    texts->addStretch(1);
    row->addLayout(texts, 1);

    cell.categorySize = new TextField(&cell);
    cell.categorySize->setFixedSize(sizeWidth, 24);
    cell.categorySize->setDrawsBackground(true);
    cell.categorySize->setWantsLayer(true);
    cell.categorySize->layer().cornerRadius = 12;
    cell.categorySize->layer().masksToBounds = true;
    row->addWidget(cell.categorySize);
}

void CategoryCellView::fitTexts() {
    if (!categoryTitle || !categoryDescription) return;
    // The texts' width at the cell's present width: a resize reaches the cell before its layout
    // has placed them, so it is what the row's other parts, all of fixed width, leave.
    auto* row = qobject_cast<QBoxLayout*>(layout());
    if (!row) return;
    const QMargins margins = row->contentsMargins();
    int width = this->width() - margins.left() - margins.right();
    int parts = 0;
    for (int i = 0; i < row->count(); ++i) {
        QWidget* part = row->itemAt(i)->widget();
        if (row->itemAt(i)->layout() || (part && !part->isHidden())) ++parts;
        if (part && !part->isHidden()) width -= part->width();
    }
    width -= row->spacing() * std::max(0, parts - 1);
    if (width <= 0) return;
    categoryTitle->setFixedHeight(categoryTitle->heightForWidth(width));
    categoryDescription->setFixedHeight(categoryDescription->heightForWidth(width));
}

double CategoryCellView::rowHeight(const std::string& title, const Font& titleFont,
                                   const std::string& description, const Font& descriptionFont,
                                   double cellWidth) {
    // Check box, icon, badge, the spaces between them and the margins.
    const int textWidth = static_cast<int>(cellWidth) - (6 + 20 + 8 + 36 + 8 + 8 + sizeWidth + 8);
    if (textWidth <= 0) return standardHeight;
    TextField measured;
    measured.setMaximumNumberOfLines(titleLines);
    measured.setFont(titleFont);
    measured.setStringValue(title);
    const int titleHeight = measured.heightForWidth(textWidth);
    measured.setMaximumNumberOfLines(descriptionLines);
    measured.setFont(descriptionFont);
    measured.setStringValue(description);
    const int descriptionHeight = measured.heightForWidth(textWidth);
    // The column holds a stretch above and below its two texts, each spaced from the next.
    return std::max(
        standardHeight,
        static_cast<double>(2 * verticalMargin + titleHeight + 3 * textSpacing + descriptionHeight) + 4);
}

void CategoryCellView::resizeEvent(QResizeEvent* event) {
    TableCellView::resizeEvent(event);
    fitTexts();
}
