/*
 * Builds the row in code: title above description on the left, taking the spare width, then size,
 * spinner and button. Every cell holds all of these from the start and nothing here hides any, so
 * whoever fills the cell chooses what shows. A click goes from the button through converToNewView
 * to selectEvent, carrying the moduleIndex the cell has at that moment.
 */
#include "app/SystemStatus/View/SystemStatusCellView.hpp"

#include "platform/appkit/Button.hpp"
#include "platform/appkit/ProgressIndicator.hpp"
#include "platform/appkit/TextField.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

SystemStatusCellView::SystemStatusCellView(QWidget* parent) : TableCellView(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 4, 16, 4);
    layout->setSpacing(12);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    categoryTitle = new TextField(this);
    categoryTitle->setMinimumHeight(20);
    categoryDescription = new TextField(this);
    categoryDescription->setMinimumHeight(16);
    // A module's description too long for the row's width takes a second line.
    categoryDescription->setMaximumNumberOfLines(2);
    texts->addWidget(categoryTitle);
    texts->addWidget(categoryDescription);
    categorySize = new TextField(this);
    categorySize->setFixedWidth(90);
    categorySize->setMinimumHeight(20);
    categorySize->setAlignment(TextAlignment::center);
    progressIndicator = new ProgressIndicator(ProgressIndicator::Style::spinning, this);
    categoryReviewBtn = Button::pushButton("Review", this);
    categoryReviewBtn->setFixedSize(90, 28);
    // The lambda reads selectEvent and moduleIndex at the click, not here, so a cell handed out
    // again for another row reports that row's module.
    categoryReviewBtn->setAction([this](Button& sender) { converToNewView(&sender); });
    layout->addLayout(texts, 1);
    layout->addWidget(categorySize, 0, Qt::AlignVCenter);
    layout->addWidget(progressIndicator, 0, Qt::AlignVCenter);
    layout->addWidget(categoryReviewBtn, 0, Qt::AlignVCenter);
}

void SystemStatusCellView::converToNewView(Button*) {
    // Calling an unset std::function would throw, so a cell that has no selectEvent yet ignores
    // the click.
    if (selectEvent) selectEvent(moduleIndex);
}

std::unique_ptr<TableCellView> SystemStatusCellView::fromLayout() {
    return std::make_unique<SystemStatusCellView>();
}
