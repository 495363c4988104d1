/*
 * Fills the two lists of the Extensions module with their own data sources and turns a row's
 * switch into a file move. Both reload overrides install their source on the first call and then
 * hand over to the base, which supplies the categories and files. A move goes from moveItem to
 * switches_, and its end comes back through moveEnded, which redraws the lists from the module
 * table.
 */
#include "app/Controller/Right/Top/Extensions/ExtensionsTopDetailController.hpp"

#include "app/Extensions/View/ExtensionCategoryCellView.hpp"
#include "app/Extensions/View/ExtensionCategoryDD.hpp"
#include "app/Extensions/View/ExtensionDetailCellView.hpp"
#include "app/Extensions/View/ExtensionDetailDD.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/OutlineView.hpp"
#include "platform/appkit/TableView.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

ExtensionsTopDetailController::ExtensionsTopDetailController()
    : ModuleTopDetailController("Extensions", Parts::listsOnly()) {}

// A move may still be running when the screen goes. Clearing the flag keeps its callback from
// calling moveEnded on a destroyed object.
ExtensionsTopDetailController::~ExtensionsTopDetailController() {
    *alive_ = false;
}

// Two lists side by side, the outline under its header strip, without select-all boxes, sort
// pop-up or search field.
void ExtensionsTopDetailController::loadView() {
    auto* root = new View();
    auto* lists = new QHBoxLayout(root);
    lists->setContentsMargins(20, 36, 20, 8);
    lists->setSpacing(12);
    categoryTableView = new TableView(root);
    // The width stays as set here, since the base's loadView, which fits the list to the pane, is
    // not called.
    categoryTableView->setFixedWidth(categoryListWidth);
    categoryTableView->registerLayout(ExtensionCategoryCellView::cellViewName,
                                      [] { return ExtensionCategoryCellView::fromLayout(); });
    lists->addWidget(categoryTableView);
    auto* items = new QVBoxLayout();
    items->setSpacing(0);
    detailScrollTopView = new View(root);
    detailScrollTopView->setFixedHeight(8);
    items->addWidget(detailScrollTopView);
    detailOutlineView = new OutlineView(root);
    detailOutlineView->registerLayout(ExtensionDetailCellView::cellViewName,
                                      [] { return ExtensionDetailCellView::fromLayout(); });
    items->addWidget(detailOutlineView, 1);
    lists->addLayout(items, 1);
    setView(root);
}

void ExtensionsTopDetailController::reloadCategory() {
    // The base makes a plain CategoryDD when it finds none, so this one has to be in place before
    // the base call.
    if (categoryTableView && !categoryDD) {
        categoryDD = std::make_unique<ExtensionCategoryDD>(
            categories(), [this](std::int64_t row) { selectCategoryRow(row); });
        categoryTableView->setDelegate(categoryDD.get());
        categoryTableView->setDataSource(categoryDD.get());
    }
    ModuleTopDetailController::reloadCategory();
}

void ExtensionsTopDetailController::reloadDetail() {
    if (detailOutlineView && !detailDD) {
        // It starts empty because the base call below gives it the chosen category's files.
        auto outline = std::make_unique<ExtensionDetailDD>(std::vector<std::shared_ptr<FolderInfo>>{});
        outline->moveController = this;
        detailDD = std::move(outline);
        detailOutlineView->setOutlineDataSource(detailDD.get());
        detailOutlineView->setOutlineDelegate(detailDD.get());
    }
    ModuleTopDetailController::reloadDetail();
}

void ExtensionsTopDetailController::moveItem(const URL& url) {
    // The callback holds only a weak pointer to the flag, and a request that was not sent redraws
    // nothing.
    const bool sent = switches_.request(
        url, [this, alive = std::weak_ptr<bool>(alive_)](const ExtensionSwitches::Outcome& outcome) {
            if (auto a = alive.lock(); a && *a) moveEnded(outcome);
        });
    // The row's switch is disabled until the move has ended.
    if (sent && detailOutlineView) detailOutlineView->reloadData();
}

bool ExtensionsTopDetailController::isMoving(const std::string& url) const {
    return switches_.isMoving(url);
}

// Runs on the main queue, once the module table has the item where it is now.
void ExtensionsTopDetailController::moveEnded(const ExtensionSwitches::Outcome& outcome) {
    // The base's reloadData asks for the view first, so a screen not loaded yet is left alone. A
    // failure is still reported.
    if (isViewLoaded()) reloadData();
    const std::string text = ExtensionSwitches::failureText(
        outcome, [](const std::string& key) { return UIUtil::localizedString(key); });
    if (!text.empty()) UIUtil::showError(text);
}
