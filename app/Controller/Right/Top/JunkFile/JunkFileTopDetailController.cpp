#include "app/Controller/Right/Top/JunkFile/JunkFileTopDetailController.hpp"

#include "app/AppModuleService.hpp"
#include "app/CategoryCellView.hpp"
#include "app/CategoryDD.hpp"
#include "app/Controller/Left/LeftTableViewController.hpp"
#include "app/Controller/Right/Bottom/JunkFile/JunkFileBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/DetailCellView.hpp"
#include "app/DetailDD.hpp"
#include "app/JunkFileService.hpp"
#include "app/UIInfo.hpp"
#include "app/UsageEvent.hpp"
#include "app/UsageReporter.hpp"
#include "platform/appkit/Box.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/OutlineView.hpp"
#include "platform/appkit/PopUpButton.hpp"
#include "platform/appkit/SearchField.hpp"
#include "platform/appkit/TableView.hpp"
#include "platform/dispatch/DispatchQueue.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr std::int64_t junk = JunkFileService::moduleIndex;

std::string localised(const std::string& key) { return LeftTableViewController::localizedString(key); }

std::vector<Category> junkCategories() {
    const auto& categories = AppModuleService::appModules()[junk].categories;
    return categories ? *categories : std::vector<Category>{};
}

void postEvent(std::string name, std::string title) {
    DispatchQueue::global().async([name = std::move(name), title = std::move(title)] {
        UsageReporter::logEvent(name, title);
    });
}

// The sort pop-up's items: keys tagged 4 and below, directions 5 and above; titles in English,
// translated as the screen appears.
struct SortItem {
    const char* title;
    std::int64_t tag;
    bool checked;
};
constexpr SortItem sortItems[] = {
    {"Name", 1, true}, {"Size", 2, false}, {"Date", 3, false}, {"Ascending", 5, true}, {"Descending", 6, false},
};
} // namespace

JunkFileTopDetailController::JunkFileTopDetailController() = default;
JunkFileTopDetailController::~JunkFileTopDetailController() = default;

void JunkFileTopDetailController::loadView() {
    auto* root = new View();
    auto* outer = new QVBoxLayout(root);
    outer->setContentsMargins(16, 12, 16, 0);
    outer->setSpacing(6);

    auto* header = new QHBoxLayout();
    selectCategoryBtn = Button::checkbox(localised("Select All"), root);
    selectCategoryBtn->setAction([this](Button& b) { selectAllCategoryAction(b); });
    sortBtn = new PopUpButton(root);
    for (const SortItem& s : sortItems) sortBtn->addItem(s.title, s.tag, s.checked ? StateOn : StateOff);
    sortBtn->setAction([this](View& v) { sortAction(v); });
    searchField = new SearchField(root);
    searchField->setAction([this](View& v) { selectFiles(v); });
    header->addWidget(selectCategoryBtn);
    header->addStretch(1);
    header->addWidget(sortBtn);
    header->addWidget(searchField);
    outer->addLayout(header);

    topHorizontalLine = new Box(root);
    outer->addWidget(topHorizontalLine);
    auto* lists = new QHBoxLayout();
    lists->setSpacing(0);
    leftHorizontalLine = new Box(root);
    lists->addWidget(leftHorizontalLine);

    categoryTableView = new TableView(root);
    categoryTableView->setFixedWidth(280);
    categoryTableView->registerLayout(CategoryDD::cellViewName, [this] {
        auto cell = CategoryCellView::fromLayout();
        cell->categoryCheck->setAction([this](Button& b) { categoryUpdateStatus(b); });
        return std::unique_ptr<TableCellView>(std::move(cell));
    });
    lists->addWidget(categoryTableView);

    auto* detailColumn = new QVBoxLayout();
    detailColumn->setSpacing(0);
    detailScrollTopView = new View(root);
    detailScrollTopView->setFixedHeight(28);
    auto* strip = new QHBoxLayout(detailScrollTopView);
    strip->setContentsMargins(8, 2, 8, 2);
    selectAllDetailBtn = Button::checkbox(localised("Select All"), detailScrollTopView);
    selectAllDetailBtn->setAction([this](Button& b) { selectAllDetailAction(b); });
    strip->addWidget(selectAllDetailBtn);
    strip->addStretch(1);
    detailOutlineView = new OutlineView(root);
    detailOutlineView->registerLayout(DetailDD::cellViewName, [this] {
        auto cell = DetailCellView::fromLayout();
        cell->detailCheck->setAction([this](Button& b) { detailUpdateStatus(b); });
        return std::unique_ptr<TableCellView>(std::move(cell));
    });
    detailColumn->addWidget(detailScrollTopView);
    detailColumn->addWidget(detailOutlineView, 1);
    lists->addLayout(detailColumn, 1);
    rightHorizontalLine = new Box(root);
    lists->addWidget(rightHorizontalLine);
    outer->addLayout(lists, 1);
    bottomHorizontalLine = new Box(root);
    outer->addWidget(bottomHorizontalLine);
    setView(root);
}

void JunkFileTopDetailController::viewWillAppear() {
    RightTopViewController::viewWillAppear();
    updateSelectName(*selectCategoryBtn);
    updateSelectName(*selectAllDetailBtn);
    if (LeftTableViewController::languageBundle)
        for (MenuItem* item : sortBtn->itemArray()) item->setTitle(localised(item->title()));
    searchField->setPlaceholderString(localised("Search"));
    reloadData();
    setHorizontal(*topHorizontalLine, *bottomHorizontalLine, *leftHorizontalLine, *rightHorizontalLine);
    categoryTableView->setBackgroundColor(UIInfo::nsColor("table_background_date_font"));
    detailOutlineView->setBackgroundColor(UIInfo::nsColor("table_background_date_font"));
    addColorToDetailScrollTopView(*detailScrollTopView);
}

void JunkFileTopDetailController::reloadData() {
    view();
    reloadCategory();
    selectCategoryRow(categoryRow);
}

void JunkFileTopDetailController::reloadCategory() {
    if (!categoryDD) {
        categoryDD = std::make_unique<CategoryDD>(junkCategories(), [this](std::int64_t row) { selectCategoryRow(row); });
        categoryTableView->setDelegate(categoryDD.get());
        categoryTableView->setDataSource(categoryDD.get());
    }
    categoryDD->reloadData(junkCategories());
    categoryTableView->reloadData();
    categoryTableView->selectRowIndexes({categoryRow}, false);
}

void JunkFileTopDetailController::selectCategoryRow(std::int64_t row) {
    categoryRow = row;
    reloadDetail();
}

void JunkFileTopDetailController::reloadDetail() {
    const std::vector<Category> categories = junkCategories();
    std::vector<std::shared_ptr<FolderInfo>> files;
    if (categoryRow >= 0 && static_cast<std::size_t>(categoryRow) < categories.size())
        files = categories[static_cast<std::size_t>(categoryRow)].files;
    if (!detailDD) {
        detailDD = std::make_unique<DetailDD>(files);
        detailOutlineView->setOutlineDataSource(detailDD.get());
        detailOutlineView->setOutlineDelegate(detailDD.get());
    }
    detailDD->reloadData(files);
    detailOutlineView->reloadData();
}

void JunkFileTopDetailController::categoryUpdateStatus(Button& sender) {
    const std::int64_t row = categoryTableView->row(&sender);
    if (row < 0) return;
    cateUpdateState(sender, junk, *categoryTableView, row);
    selectCategoryRow(row);
    refreshBottom();
    postEvent(UsageEvent::categoryButton,
              UsageEvent::getCategoryScanButtonName(AppModuleService::appModules()[junk], row));
}

void JunkFileTopDetailController::detailUpdateStatus(Button& sender) {
    const std::int64_t row = detailOutlineView->row(&sender);
    if (row < 0) return;
    detailUpdateState(sender, junk, *detailOutlineView, row, categoryRow);
    categoryDD->reloadData(junkCategories());
    categoryTableView->reloadData();
    categoryTableView->selectRowIndexes({categoryRow}, false);
    detailOutlineView->reloadData({row}, {0});
    refreshBottom();
}

void JunkFileTopDetailController::selectAllCategoryAction(Button& sender) {
    selectAllCategory(sender, junk, categoryRow, *categoryTableView);
    reloadData();
    refreshBottom();
}

void JunkFileTopDetailController::selectAllDetailAction(Button& sender) {
    selectAllDetail(sender, junk, categoryRow, *detailOutlineView);
    reloadData();
    refreshBottom();
}

void JunkFileTopDetailController::cannelSelectAllDetail() {
    view();
    selectCategoryBtn->setState(StateOff);
    selectAllCategory(*selectCategoryBtn, junk, categoryRow, *categoryTableView);
    reloadData();
    refreshBottom();
}

void JunkFileTopDetailController::sortAction(View& sender) {
    auto* pub = dynamic_cast<PopUpButton*>(&sender);
    if (!pub) return;
    sort(*pub, *detailOutlineView, detailDD.get());
}

void JunkFileTopDetailController::selectFiles(View& sender) {
    if (auto* field = dynamic_cast<SearchField*>(&sender); field && detailDD) detailDD->searchFiles(field->stringValue());
    detailOutlineView->reloadData();
    postEvent(UsageEvent::searchButton, UsageEvent::getSearchButtonName(AppModuleService::appModules()[junk]));
}

void JunkFileTopDetailController::refreshBottom() {
    if (!rightBottomTabSwitchController) return;
    auto* bottom = dynamic_cast<JunkFileBottomDetailController*>(
        rightBottomTabSwitchController->child(RightSplitController::tabChildrenDict.at(converName)));
    if (bottom) bottom->updateSelectItemNumberAndSize();
}
