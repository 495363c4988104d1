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

std::string localised(const std::string& key) {
    return LeftTableViewController::localizedString(key);
}

std::vector<Category> junkCategories() {
    const auto& categories = AppModuleService::appModules()[junk].categories;
    return categories ? *categories : std::vector<Category>{};
}

// The sort pop-up's items: keys tagged 4 and below, directions 5 and above, in English until the
// screen first appears.
struct SortItem {
    const char* title;
    std::int64_t tag;
};
constexpr SortItem sortItems[] = {
    {"Name", 1}, {"Size", 2}, {"Date", 3}, {"Ascending", 5}, {"Descending", 6},
};
} // namespace

JunkFileTopDetailController::JunkFileTopDetailController() = default;
JunkFileTopDetailController::~JunkFileTopDetailController() {
    // The lists ask their data sources while they go.
    delete categoryTableView.data();
    delete detailOutlineView.data();
}

void JunkFileTopDetailController::loadView() {
    auto* root = new View();
    auto* outer = new QVBoxLayout(root);
    outer->setContentsMargins(20, 36, 20, 8);
    outer->setSpacing(6);

    // The category list with its select-all box on the left; the rows with theirs, the sort
    // pop-up and the search field on the right.
    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    selectCategoryBtn = Button::checkbox(localised("Select All"), root);
    selectCategoryBtn->setAllowsMixedState(true);
    selectCategoryBtn->setFixedSize(300, 24);
    selectCategoryBtn->setAction([this](Button& b) { selectAllCategoryAction(b); });
    detailScrollTopView = new View(root);
    detailScrollTopView->setFixedHeight(28);
    auto* strip = new QHBoxLayout(detailScrollTopView);
    strip->setContentsMargins(6, 2, 0, 2);
    strip->setSpacing(8);
    selectAllDetailBtn = Button::checkbox(localised("Select All"), detailScrollTopView);
    selectAllDetailBtn->setAllowsMixedState(true);
    selectAllDetailBtn->setMinimumSize(140, 24);
    selectAllDetailBtn->setAction([this](Button& b) { selectAllDetailAction(b); });
    sortBtn = new PopUpButton(detailScrollTopView);
    for (const SortItem& s : sortItems)
        sortBtn->addItem(s.title, s.tag);
    // Name and ascending checked: choosing a key or a direction sorts at once.
    sortBtn->itemArray()[0].state = StateOn;
    sortBtn->itemArray()[3].state = StateOn;
    sortBtn->setFixedSize(130, 24);
    sortBtn->setAction([this](PopUpButton& p) { sortAction(p); });
    searchField = new SearchField(detailScrollTopView);
    searchField->setFixedSize(170, 24);
    searchField->setAction([this](SearchField& f) { selectFiles(f); });
    strip->addWidget(selectAllDetailBtn);
    strip->addStretch(1);
    strip->addWidget(sortBtn);
    strip->addWidget(searchField);
    header->addWidget(selectCategoryBtn);
    header->addSpacing(12);
    header->addWidget(detailScrollTopView, 1);
    outer->addLayout(header);

    topHorizontalLine = new Box(root);
    topHorizontalLine->setFixedHeight(1);
    outer->addWidget(topHorizontalLine);
    auto* lists = new QHBoxLayout();
    lists->setSpacing(0);
    leftHorizontalLine = new Box(root);
    leftHorizontalLine->setFixedWidth(1);
    lists->addWidget(leftHorizontalLine);
    categoryTableView = new TableView(root);
    categoryTableView->setFixedWidth(300);
    categoryTableView->registerLayout(CategoryDD::cellViewName, [this] {
        auto cell = CategoryCellView::fromLayout();
        cell->categoryCheck->setAction([this](Button& b) { categoryUpdateStatus(b); });
        return cell;
    });
    lists->addWidget(categoryTableView);
    lists->addSpacing(12);
    detailOutlineView = new OutlineView(root);
    detailOutlineView->registerLayout(DetailDD::cellViewName, [this] {
        auto cell = DetailCellView::fromLayout();
        cell->detailCheck->setAction([this](Button& b) { detailUpdateStatus(b); });
        return cell;
    });
    lists->addWidget(detailOutlineView, 1);
    rightHorizontalLine = new Box(root);
    rightHorizontalLine->setFixedWidth(1);
    lists->addWidget(rightHorizontalLine);
    outer->addLayout(lists, 1);
    bottomHorizontalLine = new Box(root);
    bottomHorizontalLine->setFixedHeight(1);
    outer->addWidget(bottomHorizontalLine);
    setView(root);
}

void JunkFileTopDetailController::viewWillAppear() {
    RightTopViewController::viewWillAppear();
    view();
    updateSelectName(*selectCategoryBtn);
    updateSelectName(*selectAllDetailBtn);
    // From the English titles each time, so a change of language shows in full.
    auto& items = sortBtn->itemArray();
    for (std::size_t i = 0; i < items.size() && i < std::size(sortItems); ++i)
        items[i].title = localised(sortItems[i].title);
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
        categoryDD = std::make_unique<CategoryDD>(junkCategories(),
                                                  [this](std::int64_t row) { selectCategoryRow(row); });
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
    UsageReporter::logEvent(UsageEvent::categoryButton, UsageEvent::getCategoryScanButtonName(junk, row));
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
    // The sort reads its key and direction from the titles; in English they are the words the
    // outline knows, whatever language the pop-up shows.
    auto& items = pub->itemArray();
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < items.size(); ++i) {
        shown.push_back(items[i].title);
        if (pub == sortBtn.data() && i < std::size(sortItems)) items[i].title = sortItems[i].title;
    }
    sort(*pub, *detailOutlineView, detailDD.get());
    for (std::size_t i = 0; i < items.size() && i < shown.size(); ++i)
        items[i].title = shown[i];
}

void JunkFileTopDetailController::selectFiles(View& sender) {
    if (auto* field = dynamic_cast<SearchField*>(&sender); field && detailDD)
        detailDD->searchFiles(field->stringValue());
    detailOutlineView->reloadData();
    UsageReporter::logEvent(UsageEvent::searchButton, UsageEvent::getSearchButtonName(junk));
}

void JunkFileTopDetailController::refreshBottom() {
    if (!rightBottomTabSwitchController) return;
    auto* bottom = dynamic_cast<JunkFileBottomDetailController*>(
        rightBottomTabSwitchController->child(RightSplitController::tabChildrenDict.at(converName)));
    if (bottom) bottom->updateSelectItemNumberAndSize();
}
