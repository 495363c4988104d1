#include "app/Controller/Right/Top/ModuleTopDetailController.hpp"

#include "app/AppModuleService.hpp"
#include "app/Controller/Right/Bottom/ModuleBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/UIInfo.hpp"
#include "app/UsageEvent.hpp"
#include "app/UsageReporter.hpp"
#include "app/View/CategoryCellView.hpp"
#include "app/View/CategoryDD.hpp"
#include "app/View/DetailCellView.hpp"
#include "app/View/DetailDD.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Box.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/OutlineView.hpp"
#include "platform/appkit/PopUpButton.hpp"
#include "platform/appkit/SearchField.hpp"
#include "platform/appkit/TableView.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The sort pop-up's items: keys tagged 4 and below, directions 5 and above, in English until the
// screen first appears.
struct SortItem {
    const char* title;
    std::int64_t tag;
};
constexpr SortItem sortItems[] = {
    {"Name", 1}, {"Size", 2}, {"Date", 3}, {"Ascending", 5}, {"Descending", 6},
};
constexpr std::int64_t dateTag = 3;
constexpr std::int64_t ascendingTag = 5;

// The English title of an item, which is what the lists' sorts read.
const char* englishTitle(std::int64_t tag) {
    for (const SortItem& s : sortItems)
        if (s.tag == tag) return s.title;
    return "";
}

// On when every state is on, off when every one is off or there is none, mixed otherwise.
template <typename States> std::int64_t combined(const States& states) {
    bool on = false, off = false;
    for (std::int64_t state : states) {
        on |= state != StateOff;
        off |= state != StateOn;
    }
    return on && !off ? StateOn : on ? StateMixed : StateOff;
}

Button* selectAllBox(QWidget* parent) {
    Button* box = Button::checkbox(UIUtil::localizedString("Select All"), parent);
    box->setAllowsMixedState(true);
    return box;
}

// Gives the category list, and the select-all box over it, the width the pane leaves beside the
// outline's header strip: its full width where the window has room, less where it is narrow.
class CategoryListWidth : public QObject {
public:
    CategoryListWidth(QWidget* root, Button* box, TableView* list, QWidget* strip)
        : QObject(root), root_(root), box_(box), list_(list), strip_(strip) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == root_ && event->type() == QEvent::Resize) fit();
        return false;
    }

    void fit() {
        if (!box_ || !list_ || !strip_) return;
        const int room = root_->width() - 40 - 12 - strip_->minimumSizeHint().width();
        const int width = std::clamp(room, ModuleTopDetailController::categoryListLeastWidth,
                                     ModuleTopDetailController::categoryListWidth);
        if (list_->width() == width && box_->width() == width) return;
        box_->setFixedWidth(width);
        list_->setFixedWidth(width);
        // The rows' heights follow their texts' lines at the new width.
        list_->reloadData();
    }

private:
    QWidget* root_;
    QPointer<Button> box_;
    QPointer<TableView> list_;
    QPointer<QWidget> strip_;
};

} // namespace

ModuleTopDetailController::ModuleTopDetailController(std::string moduleName, Parts parts)
    : controllerName(std::move(moduleName)),
      moduleIndex(RightSplitController::viewNameConvertViewNumber(controllerName)),
      converName(controllerName + " Detail"), parts(parts) {}

ModuleTopDetailController::~ModuleTopDetailController() {
    // The lists ask their data sources while they go, so they go first.
    delete categoryTableView.data();
    delete detailOutlineView.data();
}

void ModuleTopDetailController::loadView() {
    auto* root = new View();
    auto* outer = new QVBoxLayout(root);
    outer->setContentsMargins(20, 36, 20, 8);
    outer->setSpacing(6);
    buildHeader(root, outer);
    buildLists(root, outer);
    root->installEventFilter(
        new CategoryListWidth(root, selectCategoryBtn, categoryTableView, detailScrollTopView));
    setView(root);
}

// The category list's select-all box on the left; over the outline a strip with its select-all
// box and the sort pop-up and the search field where the module has them.
void ModuleTopDetailController::buildHeader(QWidget* root, QBoxLayout* outer) {
    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    selectCategoryBtn = selectAllBox(root);
    selectCategoryBtn->setFixedSize(categoryListWidth, 24);
    selectCategoryBtn->setAction([this](Button& b) { selectAllCategoryAction(b); });
    detailScrollTopView = new View(root);
    detailScrollTopView->setFixedHeight(28);
    auto* strip = new QHBoxLayout(detailScrollTopView);
    strip->setContentsMargins(6, 2, 4, 2);
    strip->setSpacing(8);
    selectAllDetailBtn = selectAllBox(detailScrollTopView);
    // Its box and the longer of its two titles in any language.
    selectAllDetailBtn->setFixedHeight(24);
    selectAllDetailBtn->setMinimumWidth(
        static_cast<int>(
            std::ceil(UIUtil::widestText({"Select All", "Deselect All"}, Font::systemFont(13)))) +
        selectAllDetailBtn->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 8);
    selectAllDetailBtn->setAction([this](Button& b) { selectAllDetailAction(b); });
    strip->addWidget(selectAllDetailBtn);
    strip->addStretch(1);
    if (parts.sortPopUp) {
        sortBtn = new PopUpButton(detailScrollTopView);
        // The category list sorts by name and size only, so it offers no date.
        for (const SortItem& s : sortItems)
            if (s.tag != dateTag || parts.on != Parts::List::categories) sortBtn->addItem(s.title, s.tag);
        // The lists come in the module's order, which no key names: no key is checked until the
        // user picks one, and ascending is checked so that picking a key sorts at once.
        for (PopUpButton::Item& item : sortBtn->itemArray())
            if (item.tag == ascendingTag) item.state = StateOn;
        // Both shrink with the pane, so at the window's least width they stay inside it.
        sortBtn->setFixedHeight(24);
        sortBtn->setMinimumWidth(90);
        sortBtn->setMaximumWidth(140);
        sortBtn->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        sortBtn->setAction([this](PopUpButton& p) { sortAction(p); });
        strip->addWidget(sortBtn);
    }
    if (parts.searchField) {
        searchField = new SearchField(detailScrollTopView);
        searchField->setFixedHeight(24);
        searchField->setMinimumWidth(64);
        searchField->setMaximumWidth(170);
        searchField->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        searchField->setAction([this](SearchField& f) { selectFiles(f); });
        strip->addWidget(searchField);
    }
    header->addWidget(selectCategoryBtn);
    header->addSpacing(12);
    header->addWidget(detailScrollTopView, 1);
    outer->addLayout(header);
}

void ModuleTopDetailController::buildLists(QWidget* root, QBoxLayout* outer) {
    if (parts.edgeLines) {
        topHorizontalLine = edgeLine(root, true);
        outer->addWidget(topHorizontalLine);
    }
    auto* lists = new QHBoxLayout();
    lists->setSpacing(0);
    if (parts.edgeLines) {
        leftHorizontalLine = edgeLine(root, false);
        lists->addWidget(leftHorizontalLine);
    }
    categoryTableView = new TableView(root);
    categoryTableView->setFixedWidth(categoryListWidth);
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
    if (parts.edgeLines) {
        rightHorizontalLine = edgeLine(root, false);
        lists->addWidget(rightHorizontalLine);
    }
    outer->addLayout(lists, 1);
    if (parts.edgeLines) {
        bottomHorizontalLine = edgeLine(root, true);
        outer->addWidget(bottomHorizontalLine);
    }
}

Box* ModuleTopDetailController::edgeLine(QWidget* root, bool across) {
    auto* line = new Box(root);
    if (across)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

void ModuleTopDetailController::viewWillAppear() {
    RightTopViewController::viewWillAppear();
    view();
    if (selectCategoryBtn) updateSelectName(*selectCategoryBtn);
    if (selectAllDetailBtn) updateSelectName(*selectAllDetailBtn);
    // From the English titles each time, so a change of language shows in full.
    if (sortBtn)
        for (PopUpButton::Item& item : sortBtn->itemArray())
            item.title = UIUtil::localizedString(englishTitle(item.tag));
    showSortOrder();
    if (searchField) searchField->setPlaceholderString(UIUtil::localizedString("Search"));
    reloadData();
    if (topHorizontalLine && bottomHorizontalLine && leftHorizontalLine && rightHorizontalLine)
        setHorizontal(*topHorizontalLine, *bottomHorizontalLine, *leftHorizontalLine, *rightHorizontalLine);
    const Color background = UIInfo::nsColor("table_background_date_font");
    if (categoryTableView) categoryTableView->setBackgroundColor(background);
    if (detailOutlineView) detailOutlineView->setBackgroundColor(background);
    if (detailScrollTopView) addColorToDetailScrollTopView(*detailScrollTopView);
}

std::vector<Category> ModuleTopDetailController::categories() const {
    const auto& modules = AppModuleService::appModules();
    if (moduleIndex < 0 || static_cast<std::size_t>(moduleIndex) >= modules.size()) return {};
    const auto& categories = modules[static_cast<std::size_t>(moduleIndex)].categories;
    return categories ? *categories : std::vector<Category>{};
}

void ModuleTopDetailController::reloadData() {
    view();
    reloadCategory();
    selectCategoryRow(categoryRow);
}

void ModuleTopDetailController::reloadCategory() {
    if (!categoryTableView) return;
    const std::vector<Category> shown = categories();
    if (!categoryDD) {
        categoryDD =
            std::make_unique<CategoryDD>(shown, [this](std::int64_t row) { selectCategoryRow(row); });
        categoryTableView->setDelegate(categoryDD.get());
        categoryTableView->setDataSource(categoryDD.get());
    }
    categoryDD->reloadData(shown);
    const auto rows = static_cast<std::int64_t>(categoryDD->filterFiles.size());
    // A clean may have dropped categories since the row was chosen.
    if (categoryRow < 0 || categoryRow >= rows) categoryRow = 0;
    categoryTableView->reloadData();
    if (rows > 0) categoryTableView->selectRowIndexes({categoryRow}, false);
}

std::optional<std::int64_t> ModuleTopDetailController::categoryIndex(std::int64_t row) const {
    if (parts.on != Parts::List::categories || !categoryDD) return row;
    if (row < 0 || static_cast<std::size_t>(row) >= categoryDD->filterFiles.size()) return std::nullopt;
    const std::optional<std::int64_t>& finder = categoryDD->filterFiles[static_cast<std::size_t>(row)].finder;
    return finder ? *finder : row;
}

void ModuleTopDetailController::selectCategoryRow(std::int64_t row) {
    categoryRow = row;
    reloadDetail();
}

void ModuleTopDetailController::reloadDetail() {
    if (!detailOutlineView) return;
    const std::vector<Category> shown = categories();
    std::vector<std::shared_ptr<FolderInfo>> files;
    const std::optional<std::int64_t> index = categoryIndex(categoryRow);
    if (index && *index >= 0 && static_cast<std::size_t>(*index) < shown.size())
        files = shown[static_cast<std::size_t>(*index)].files;
    if (!detailDD) {
        detailDD = std::make_unique<DetailDD>(files);
        detailOutlineView->setOutlineDataSource(detailDD.get());
        detailOutlineView->setOutlineDelegate(detailDD.get());
    }
    detailDD->reloadData(files);
    detailOutlineView->reloadData();
    showSelectAllStates();
}

// The select-all boxes read what their lists hold: the category list's box the categories, the
// outline's box the rows it shows, so a box reads on once every row is ticked however that came.
void ModuleTopDetailController::showSelectAllStates() {
    if (selectAllDetailBtn && detailDD) {
        std::vector<std::int64_t> states;
        for (const auto& file : detailDD->filterFiles)
            states.push_back(file->checked);
        selectAllDetailBtn->setState(combined(states));
        updateSelectName(*selectAllDetailBtn);
    }
    if (selectCategoryBtn && categoryDD) {
        std::vector<std::int64_t> states;
        for (const Category& category : categoryDD->filterFiles)
            states.push_back(category.state);
        selectCategoryBtn->setState(combined(states));
        updateSelectName(*selectCategoryBtn);
    }
}

void ModuleTopDetailController::categoryUpdateStatus(Button& sender) {
    if (!categoryTableView) return;
    const std::int64_t row = categoryTableView->row(&sender);
    const std::optional<std::int64_t> index = categoryIndex(row);
    if (row < 0 || !index) return;
    tickCategory(sender, *index);
    if (*index != row) {
        // The list shows its categories in another order: its copies take the new marks.
        if (categoryDD) categoryDD->reloadData(categories());
        categoryTableView->reloadData();
        categoryTableView->selectRowIndexes({row}, false);
    }
    selectCategoryRow(row);
    refreshBottom();
    // Titled by the category the box belongs to, not the row a sorted or searched list shows it in.
    UsageReporter::logEvent(UsageEvent::categoryButton,
                            UsageEvent::getCategoryScanButtonName(moduleIndex, *index));
}

void ModuleTopDetailController::tickCategory(Button& sender, std::int64_t index) {
    if (categoryTableView) cateUpdateState(sender, moduleIndex, *categoryTableView, index);
}

// The outline is not rebuilt, so its order and its expanded items stay; the category table takes
// the category's new state.
void ModuleTopDetailController::detailUpdateStatus(Button& sender) {
    if (!detailOutlineView) return;
    const std::int64_t row = detailOutlineView->row(&sender);
    const std::optional<std::int64_t> index = categoryIndex(categoryRow);
    if (row < 0 || !index) return;
    detailUpdateState(sender, moduleIndex, *detailOutlineView, row, *index);
    if (categoryDD && categoryTableView) {
        categoryDD->reloadData(categories());
        categoryTableView->reloadData();
        categoryTableView->selectRowIndexes({categoryRow}, false);
    }
    detailOutlineView->reloadData({row}, {0});
    showSelectAllStates();
    refreshBottom();
}

void ModuleTopDetailController::selectAllCategoryAction(Button& sender) {
    if (!categoryTableView) return;
    selectAllCategory(sender, moduleIndex, categoryRow, *categoryTableView);
    reloadData();
    refreshBottom();
}

void ModuleTopDetailController::selectAllDetailAction(Button& sender) {
    const std::optional<std::int64_t> index = categoryIndex(categoryRow);
    if (!detailOutlineView || !index) return;
    selectAllDetail(sender, moduleIndex, *index, *detailOutlineView);
    reloadData();
    refreshBottom();
}

void ModuleTopDetailController::cannelSelectAllDetail() {
    view();
    if (!selectCategoryBtn || !categoryTableView) return;
    selectCategoryBtn->setState(StateOff);
    selectAllCategory(*selectCategoryBtn, moduleIndex, categoryRow, *categoryTableView);
    reloadData();
    refreshBottom();
}

void ModuleTopDetailController::sortAction(View& sender) {
    auto* pub = dynamic_cast<PopUpButton*>(&sender);
    if (!pub) return;
    // The sort reads its key and direction from the titles; in English they are the words the
    // lists know, whatever language the pop-up shows.
    auto& items = pub->itemArray();
    std::vector<std::string> shown;
    for (PopUpButton::Item& item : items) {
        shown.push_back(item.title);
        if (pub == sortBtn.data()) item.title = englishTitle(item.tag);
    }
    if (parts.on == Parts::List::categories) {
        categorySort(*pub, categoryDD.get());
        if (categoryTableView) {
            categoryTableView->reloadData();
            // The chosen row now shows another category: the outline follows the row.
            if (categoryDD && !categoryDD->filterFiles.empty())
                categoryTableView->selectRowIndexes({categoryRow}, false);
        }
        selectCategoryRow(categoryRow);
    } else if (detailOutlineView) {
        sort(*pub, *detailOutlineView, detailDD.get());
    }
    for (std::size_t i = 0; i < items.size() && i < shown.size(); ++i)
        items[i].title = shown[i];
    if (pub == sortBtn.data()) showSortOrder();
}

// The closed pop-up names the key and the direction the list is in, not only the last choice; before
// a key is picked the list is in the module's order and the pop-up reads "Sort".
void ModuleTopDetailController::showSortOrder() {
    if (!sortBtn) return;
    std::string key, direction;
    for (const PopUpButton::Item& item : sortBtn->itemArray()) {
        if (item.state != StateOn) continue;
        if (item.tag <= 4)
            key = item.title;
        else
            direction = item.tag == 5 ? "↑" : "↓";
    }
    if (key.empty())
        sortBtn->setTitle(UIUtil::localizedString("Sort"));
    else
        sortBtn->setTitle(direction.empty() ? key : key + " " + direction);
}

void ModuleTopDetailController::selectFiles(View& sender) {
    auto* field = dynamic_cast<SearchField*>(&sender);
    if (parts.on == Parts::List::categories) {
        if (field && categoryDD) categoryDD->searchFiles(field->stringValue());
        if (categoryTableView) {
            categoryTableView->reloadData();
            if (categoryDD && !categoryDD->filterFiles.empty())
                categoryTableView->selectRowIndexes({0}, false);
        }
        selectCategoryRow(0);
    } else {
        if (field && detailDD) detailDD->searchFiles(field->stringValue());
        if (detailOutlineView) detailOutlineView->reloadData();
        showSelectAllStates();
    }
    if (parts.searchEvent)
        UsageReporter::logEvent(UsageEvent::searchButton, UsageEvent::getSearchButtonName(moduleIndex));
}

void ModuleTopDetailController::refreshBottom() {
    if (auto* bottom = dynamic_cast<ModuleBottomDetailController*>(
            RightSplitController::tabChild(rightBottomTabSwitchController, converName)))
        bottom->updateSelectItemNumberAndSize();
}
