#include "app/Controller/Right/Top/ModuleTopDetailController.hpp"

#include "app/AppModuleService.hpp"
#include "app/CategoryCellView.hpp"
#include "app/CategoryDD.hpp"
#include "app/Controller/Left/LeftTableViewController.hpp"
#include "app/Controller/Right/Bottom/ModuleBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/DetailCellView.hpp"
#include "app/DetailDD.hpp"
#include "app/UsageEvent.hpp"
#include "app/UsageReporter.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/OutlineView.hpp"
#include "platform/appkit/TableView.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

const std::vector<Category>& categoriesOf(std::int64_t moduleIndex) {
    static const std::vector<Category> none;
    const auto& modules = AppModuleService::appModules();
    if (moduleIndex < 0 || static_cast<std::size_t>(moduleIndex) >= modules.size()) return none;
    const auto& categories = modules[static_cast<std::size_t>(moduleIndex)].categories;
    return categories ? *categories : none;
}

Button* selectAllBox(QWidget* parent) {
    Button* box = Button::checkbox(LeftTableViewController::localizedString("Select All"), parent);
    box->setAllowsMixedState(true);
    box->setMinimumHeight(24);
    return box;
}

} // namespace

ModuleTopDetailController::ModuleTopDetailController(std::string moduleName)
    : controllerName(std::move(moduleName)),
      moduleIndex(RightSplitController::viewNameConvertViewNumber(controllerName)) {}

ModuleTopDetailController::~ModuleTopDetailController() {
    // The lists ask their data sources while they go.
    delete categoryTableView.data();
    delete detailOutlineView.data();
}

void ModuleTopDetailController::loadView() {
    auto* root = new View();
    auto* columns = new QHBoxLayout(root);
    columns->setContentsMargins(20, 40, 20, 8);
    columns->setSpacing(12);

    auto* left = new QVBoxLayout();
    selectAllCategoryBtn = selectAllBox(root);
    categoryTableView = new TableView(root);
    categoryTableView->setFixedWidth(300);
    categoryTableView->registerLayout(CategoryDD::cellViewName, [this] {
        auto cell = CategoryCellView::fromLayout();
        cell->categoryCheck->setAction([this](Button& box) { categoryBoxClicked(box); });
        return cell;
    });
    left->addWidget(selectAllCategoryBtn);
    left->addWidget(categoryTableView, 1);

    auto* right = new QVBoxLayout();
    selectAllDetailBtn = selectAllBox(root);
    detailOutlineView = new OutlineView(root);
    detailOutlineView->registerLayout(DetailDD::cellViewName, [this] {
        auto cell = DetailCellView::fromLayout();
        cell->detailCheck->setAction([this](Button& box) { detailBoxClicked(box); });
        return cell;
    });
    right->addWidget(selectAllDetailBtn);
    right->addWidget(detailOutlineView, 1);

    columns->addLayout(left);
    columns->addLayout(right, 1);
    setView(root);
}

void ModuleTopDetailController::viewDidLoad() {
    RightTopViewController::viewDidLoad();
    selectAllCategoryBtn->setAction([this](Button& box) {
        selectAllCategory(box, moduleIndex, categoryRow, *categoryTableView);
        ticksChanged();
    });
    selectAllDetailBtn->setAction([this](Button& box) {
        selectAllDetail(box, moduleIndex, categoryRow, *detailOutlineView);
        ticksChanged();
    });
}

void ModuleTopDetailController::viewWillAppear() {
    RightTopViewController::viewWillAppear();
    reloadData();
}

void ModuleTopDetailController::reloadData() {
    view();
    const auto& categories = categoriesOf(moduleIndex);
    if (!categoryDD_) {
        categoryDD_ =
            std::make_unique<CategoryDD>(categories, [this](std::int64_t row) { selectCategory(row); });
        categoryTableView->setDataSource(categoryDD_.get());
        categoryTableView->setDelegate(categoryDD_.get());
    }
    categoryDD_->reloadData(categories);
    categoryTableView->reloadData();
    if (categoryRow >= static_cast<std::int64_t>(categories.size())) categoryRow = 0;
    if (!categories.empty()) categoryTableView->selectRowIndexes({categoryRow}, false);

    if (!detailDD_) {
        detailDD_ = std::make_unique<DetailDD>(std::vector<std::shared_ptr<FolderInfo>>{});
        detailOutlineView->setOutlineDataSource(detailDD_.get());
        detailOutlineView->setOutlineDelegate(detailDD_.get());
    }
    detailDD_->reloadData(categories.empty() ? std::vector<std::shared_ptr<FolderInfo>>{}
                                             : categories[static_cast<std::size_t>(categoryRow)].files);
    detailOutlineView->reloadData();
    updateSelectName(*selectAllCategoryBtn);
    updateSelectName(*selectAllDetailBtn);
}

void ModuleTopDetailController::selectCategory(std::int64_t row) {
    categoryRow = row;
    const auto& categories = categoriesOf(moduleIndex);
    if (row < 0 || static_cast<std::size_t>(row) >= categories.size() || !detailDD_) return;
    detailDD_->reloadData(categories[static_cast<std::size_t>(row)].files);
    detailOutlineView->reloadData();
}

void ModuleTopDetailController::categoryBoxClicked(Button& box) {
    const std::int64_t row = categoryTableView->row(&box);
    if (row < 0) return;
    const std::string title = UsageEvent::getCategoryScanButtonName(moduleIndex, row);
    cateUpdateState(box, moduleIndex, *categoryTableView, row);
    selectCategory(row);
    ticksChanged();
    UsageReporter::logEvent(UsageEvent::categoryButton, title);
}

void ModuleTopDetailController::detailBoxClicked(Button& box) {
    const std::int64_t row = detailOutlineView->row(&box);
    if (row < 0) return;
    detailUpdateState(box, moduleIndex, *detailOutlineView, row, categoryRow);
    ticksChanged();
}

void ModuleTopDetailController::ticksChanged() {
    if (categoryDD_) {
        categoryDD_->reloadData(categoriesOf(moduleIndex));
        categoryTableView->reloadData();
    }
    detailOutlineView->reloadData();
    if (!rightBottomTabSwitchController) return;
    const auto at = RightSplitController::tabChildrenDict.find(controllerName + " Detail");
    if (at == RightSplitController::tabChildrenDict.end()) return;
    if (auto* bar = dynamic_cast<ModuleBottomDetailController*>(
            rightBottomTabSwitchController->child(static_cast<std::size_t>(at->second))))
        bar->updateLabels();
}
