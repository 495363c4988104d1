/*
 * Shows the duplicate groups of one kind in a table, the copies of the selected group in an
 * outline, and a preview of one copy. reloadCateData fills cate, the pane's own list, from the
 * service; reloadData then draws the table and passes the selected row through selectCategoryRow
 * to the outline and preview. Check boxes write to the module table under a group's finder, its
 * index there, because rows follow the kind filter and the sort. After a write the pane takes the
 * new states back and the bottom pane's totals are updated. Previews are decoded in the background
 * and delivered on the main thread.
 */
#include "app/Controller/Right/Top/Duplicate/OtherKind/DuplicateTopKindController.hpp"

#include "app/AppModuleService.hpp"
#include "app/Controller/Right/Bottom/Duplicate/DuplicateBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/Duplicate/DuplicateKinds.hpp"
#include "app/Controller/Right/Top/Duplicate/DuplicateTabSwitchController.hpp"
#include "app/Duplicate/DuplicateService.hpp"
#include "app/Duplicate/View/DuplicateCellView.hpp"
#include "app/UIInfo.hpp"
#include "app/UsageEvent.hpp"
#include "app/UsageReporter.hpp"
#include "app/View/CustomHighlineRowView.hpp"
#include "app/View/DetailCellView.hpp"
#include "app/View/DetailDD.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Box.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/ImageView.hpp"
#include "platform/appkit/OutlineView.hpp"
#include "platform/appkit/PopUpButton.hpp"
#include "platform/appkit/SearchField.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/graphics/PreviewDecoder.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr std::int64_t module = DuplicateService::moduleIndex;

// The sort pop-up's items: keys tagged 4 and below, directions 5 and above. The sort goes by the
// tags, so it works whatever language the titles are in.
struct SortItem {
    const char* title;
    std::int64_t tag;
    const char* word;
};
// The order matters: loadView ticks the item at index 2, and viewWillAppear pairs titles with the
// pop-up's items by index.
constexpr SortItem sortItems[] = {
    {"Name", 1, "name"}, {"Size", 2, "size"}, {"Ascending", 5, "ascending"}, {"Descending", 6, "descending"}};

// Gives the word childSort compares with, found by tag; a tag not in the table gives an empty
// word, which as a key leaves the order alone.
std::string wordOf(const PopUpButton::Item& item) {
    for (const SortItem& s : sortItems)
        if (s.tag == item.tag) return s.word;
    return "";
}

// The closed pop-up names the ticked key and direction; before any sort, while the groups stand in
// the module's order, no key is ticked and it says so.
void showSortOrder(PopUpButton& list) {
    // With the items tagged 2 and 6 ticked, key becomes the title of Size and direction that of
    // Descending, and the pop-up reads "Size · Descending".
    std::string key, direction;
    for (const PopUpButton::Item& item : list.itemArray())
        if (item.state == StateOn) (item.tag <= 4 ? key : direction) = item.title;
    if (key.empty())
        list.setTitle(UIUtil::localizedString("Sort"));
    else
        list.setTitle(direction.empty() ? key : key + " · " + direction);
}

Button* selectAllBox(QWidget* parent) {
    Button* box = Button::checkbox(UIUtil::localizedString("Select All"), parent);
    // The third state lets the box stand for a list that is only partly selected.
    box->setAllowsMixedState(true);
    box->setFixedHeight(24);
    return box;
}

// Only the thickness is fixed, at 1; the layout stretches the other side.
Box* line(QWidget* parent, bool across) {
    auto* box = new Box(parent);
    if (across)
        box->setFixedHeight(1);
    else
        box->setFixedWidth(1);
    return box;
}

// Points straight into the module table, so use the result at once and don't keep it: replacing
// the list would leave it dangling. Null means that the table has no such module or that the
// module has no groups yet.
std::vector<Category>* moduleGroups() {
    auto& modules = AppModuleService::appModules();
    if (static_cast<std::size_t>(module) >= modules.size()) return nullptr;
    auto& categories = modules[static_cast<std::size_t>(module)].categories;
    return categories ? &*categories : nullptr;
}

// A finder kept from an earlier list may no longer fit the table, so it is tested before it is
// used as an index: with 3 groups, 0 to 2 pass and 3 does not.
bool isGroupOfModule(std::int64_t finder) {
    const std::vector<Category>* groups = moduleGroups();
    return groups && finder >= 0 && finder < static_cast<std::int64_t>(groups->size());
}

} // namespace

DuplicateTopKindController::DuplicateTopKindController() : byteForrmat(UIUtil::byteCountFormatter()) {}

// Clearing the flag tells preview blocks still under way to leave this object alone. The two views
// are deleted in the body because detailDD, the outline's data source, is a member and is
// destroyed right after it.
DuplicateTopKindController::~DuplicateTopKindController() {
    *alive_ = false;
    // The lists ask their data sources while they go, so they go first.
    delete categoryView.data();
    delete detailView.data();
}

// Builds the controls and ties their actions to this object, but loads no data: the table gets its
// data source in viewDidLoad, the outline when the first group is shown.
void DuplicateTopKindController::loadView() {
    auto* root = new View();
    auto* outer = new QHBoxLayout(root);
    outer->setContentsMargins(0, 4, 0, 4);
    outer->setSpacing(0);

    // Left: the groups, their select-all box and the sort.
    auto* left = new QVBoxLayout();
    left->setSpacing(4);
    auto* leftHeader = new QHBoxLayout();
    selectCategoryBtn = selectAllBox(root);
    selectCategoryBtn->setAction([this](Button& b) { selectAllCategoryAction(b); });
    sortBtn = new PopUpButton(root);
    for (const SortItem& s : sortItems)
        sortBtn->addItem(s.title, s.tag);
    // Index 2 is Ascending. A direction is ticked from the start so that choosing a key alone is
    // enough; with no key ticked the pop-up still reads "Sort".
    sortBtn->itemArray()[2].state = StateOn;
    sortBtn->setFixedSize(120, 24);
    sortBtn->setAction([this](PopUpButton& p) { sort(p); });
    leftHeader->addWidget(selectCategoryBtn, 1);
    leftHeader->addWidget(sortBtn);
    left->addLayout(leftHeader);
    leftTopTopHorizontalLine = line(root, true);
    left->addWidget(leftTopTopHorizontalLine);
    auto* leftLists = new QHBoxLayout();
    leftLists->setSpacing(0);
    leftTopLeftHorizontalLine = line(root, false);
    categoryView = new TableView(root);
    categoryView->setFixedWidth(300);
    categoryView->registerLayout(cellViewName, [this] {
        auto cell = DuplicateCellView::fromLayout();
        // The action captures no row. categoryUpdateStatus asks the table for the row of the
        // clicked box, so it stays right when the list is sorted or filled again.
        cell->categoryCheck->setAction([this](Button& b) { categoryUpdateStatus(b); });
        return cell;
    });
    leftTopRightHorizontalLine = line(root, false);
    leftLists->addWidget(leftTopLeftHorizontalLine);
    leftLists->addWidget(categoryView);
    leftLists->addWidget(leftTopRightHorizontalLine);
    left->addLayout(leftLists, 1);
    outer->addLayout(left);
    outer->addSpacing(12);

    // Right: the copies with their select-all box and search, then the preview.
    auto* right = new QVBoxLayout();
    right->setSpacing(4);
    auto* rightHeader = new QHBoxLayout();
    selectDetailBtn = selectAllBox(root);
    selectDetailBtn->setAction([this](Button& b) { selectAllDetailAction(b); });
    searchField = new SearchField(root);
    searchField->setFixedHeight(24);
    searchField->setMaximumWidth(200);
    searchField->setAction([this](SearchField& f) { selectFiles(f); });
    rightHeader->addWidget(selectDetailBtn, 1);
    rightHeader->addWidget(searchField, 1);
    right->addLayout(rightHeader);
    rightTopTopHorizontalLine = line(root, true);
    right->addWidget(rightTopTopHorizontalLine);
    auto* outlineRow = new QHBoxLayout();
    outlineRow->setSpacing(0);
    detailView = new OutlineView(root);
    detailView->registerLayout(DetailDD::cellViewName, [this] {
        auto cell = DetailCellView::fromLayout();
        cell->detailCheck->setAction([this](Button& b) { detailUpdateStatus(b); });
        return cell;
    });
    rightTopRighthorizontalLine = line(root, false);
    outlineRow->addWidget(detailView, 1);
    outlineRow->addWidget(rightTopRighthorizontalLine);
    right->addLayout(outlineRow, 3);
    rightMiddleTopHorizontalLine = line(root, true);
    right->addWidget(rightMiddleTopHorizontalLine);
    auto* previewRow = new QHBoxLayout();
    previewRow->setSpacing(0);
    showImageView = new ImageView(root);
    showImageView->setMinimumHeight(120);
    rightMiddleRighthorizontalLine = line(root, false);
    previewRow->addWidget(showImageView, 1);
    previewRow->addWidget(rightMiddleRighthorizontalLine);
    // Stretch 2 against the outline's 3: spare height is shared three fifths to the copies and two
    // fifths to the preview.
    right->addLayout(previewRow, 2);
    outer->addLayout(right, 1);
    setView(root);
}

void DuplicateTopKindController::viewDidLoad() {
    RightTopViewController::viewDidLoad();
    categoryView->setDelegate(this);
    categoryView->setDataSource(this);
}

void DuplicateTopKindController::viewWillAppear() {
    RightTopViewController::viewWillAppear();
    // Makes sure the view is loaded, because the lines below dereference its controls.
    view();
    updateSelectName(*selectDetailBtn);
    updateSelectName(*selectCategoryBtn);
    // From the English titles each time, so a change of language shows in full.
    auto& items = sortBtn->itemArray();
    // Bounded by both lengths, since the items are matched to sortItems by position alone.
    for (std::size_t i = 0; i < items.size() && i < std::size(sortItems); ++i)
        items[i].title = UIUtil::localizedString(sortItems[i].title);
    showSortOrder(*sortBtn);
    searchField->setPlaceholderString(UIUtil::localizedString("Search"));
    // The list is read first: reloadData corrects the selected row against the size of the new
    // list.
    reloadCateData();
    reloadData();
    const Color background = UIInfo::nsColor("table_background_date_font");
    detailView->setBackgroundColor(background);
    categoryView->setBackgroundColor(background);
    for (Box* b : {leftTopTopHorizontalLine.data(), rightTopTopHorizontalLine.data(),
                   rightMiddleTopHorizontalLine.data()})
        setHorizontal(*b);
    for (Box* b : {leftTopRightHorizontalLine.data(), leftTopLeftHorizontalLine.data(),
                   rightTopRighthorizontalLine.data(), rightMiddleRighthorizontalLine.data()})
        setVeritical(*b);
}

// A line of the frame's own kind; its length follows the pane as it is laid out.
void DuplicateTopKindController::setHorizontal(Box& box) {
    box.boxType = BoxType::custom;
    box.borderType = BorderType::bezelBorder;
    box.borderWidth = 0.1;
    box.borderColor = UIInfo::nsColor("horizontalLine-center-color");
    box.update();
}

// Both directions share one look; which way a line runs was settled by the side line() fixed.
void DuplicateTopKindController::setVeritical(Box& box) {
    setHorizontal(box);
}

// Replaces the whole list, so a sort is undone and rows may move: callers that must stay on one
// group look it up again by finder. The kind comes from the switch's static, which has to be set
// before this call.
void DuplicateTopKindController::reloadCateData() {
    cate = DuplicateService::filterFile(DuplicateKinds::kindOf(DuplicateTabSwitchController::currentToKind));
}

void DuplicateTopKindController::reloadData() {
    const auto n = static_cast<std::int64_t>(cate ? cate->size() : 0);
    // Brings the row back into the list after it has shrunk: row 4 with 3 groups left becomes 2,
    // and with none left 0.
    if (categoryRow >= n && categoryRow != 0) categoryRow = n > 0 ? n - 1 : 0;
    if (categoryRow < 0) categoryRow = 0;
    // A reload before the pane was ever shown keeps the list for the first appearance.
    if (!isViewLoaded()) return;
    reloadCategory();
    selectCategoryRow(categoryRow);
}

// Expects categoryRow to be within the list already, as reloadData sees to.
void DuplicateTopKindController::reloadCategory() {
    if (!categoryView) return;
    categoryView->reloadData();
    if (cate && !cate->empty()) categoryView->selectRowIndexes({categoryRow}, false);
}

// The table's own selection is not touched here; this only records the row and shows its group on
// the right.
void DuplicateTopKindController::selectCategoryRow(std::int64_t row) {
    categoryRow = row;
    reloadDetail();
}

// A row outside the list returns early and leaves the outline and preview showing what they did.
void DuplicateTopKindController::reloadDetail() {
    if (!detailView || !cate || categoryRow < 0 || categoryRow >= static_cast<std::int64_t>(cate->size()))
        return;
    const Category& group = (*cate)[static_cast<std::size_t>(categoryRow)];
    // Remembers which module group the outline is showing, so that a check on a copy reaches that
    // group even after the table's rows have moved. A placeholder has no group to write to, hence
    // the empty value.
    outlineFinder_ = isPlaceholder(group) ? std::nullopt : group.finder;
    // Made with the first group shown and kept from then on; later groups only replace its list.
    if (!detailDD) {
        detailDD = std::make_unique<DetailDD>(group.files);
        detailDD->selectDetailEvent = [this](const URL& url) { reloadShowImageView(url); };
        detailView->setOutlineDataSource(detailDD.get());
        detailView->setOutlineDelegate(detailDD.get());
    }
    if (!group.files.empty()) reloadShowImageView(group.files.front()->url);
    // The data source gets the new list before the outline is told to read it again.
    detailDD->reloadData(group.files);
    detailView->reloadData();
}

// Loads the preview in three steps: the icon is looked up here, the file is examined and decoded
// on a background queue, and the image is set back on the main queue. The view keeps its old image
// until then.
void DuplicateTopKindController::reloadShowImageView(const URL& url) {
    if (!showImageView) return;
    // Each request takes the next number. If A is asked for as 1 and B as 2, and A finishes last,
    // its 1 no longer matches the counter and its picture is dropped.
    const std::uint64_t generation = ++previewGeneration_;
    previewPending_ = true;
    // The icon the lists show for the copy, taken here: icons are resolved on the main thread.
    std::optional<ImageHandle> icon;
    // Searches all groups of the list, not just the selected one; a URL found in none leaves icon
    // empty, and the default icon can take its place.
    if (cate)
        for (const Category& g : *cate)
            for (const auto& f : g.files)
                if (f->url.absoluteString() == url.absoluteString()) icon = f->icon;
    const std::string path = url.path();
    // The background part works on captured copies and touches no member. The weak pointer lets
    // the block find out later whether the controller still exists without keeping it alive.
    DispatchQueue::global().async([this, alive = std::weak_ptr<bool>(alive_), generation, path, icon] {
        const PreviewDecoder::Kind kind = PreviewDecoder::kindOfFile(path);
        std::optional<Image> picture;
        if (kind == PreviewDecoder::Kind::picture) picture = PreviewDecoder::decode(path, previewSide);
        DispatchQueue::main().async([this, alive, generation, kind, picture, icon] {
            // Must stay the first test: the members read after it belong to an object that may be
            // gone.
            if (auto a = alive.lock(); !a || !*a) return;
            // Only the last file asked for is shown.
            if (generation != previewGeneration_) return;
            // Reached only by the newest request, so the flag stays set while a newer preview is
            // still loading.
            previewPending_ = false;
            if (!showImageView) return;
            if (picture) showImageView->setImage(picture);
            // A file that begins like a picture but does not decode shows its own icon too.
            else if (kind != PreviewDecoder::Kind::missing && icon)
                showImageView->setImage(Image::fromHandle(*icon));
            else
                showImageView->setImage(Image::named(DuplicateService::defaultIcon));
        });
    });
}

// The text goes to detailDD before the outline reloads, so that the reload draws the result of the
// search. A sender that is not a search field causes just the reload.
void DuplicateTopKindController::selectFiles(View& sender) {
    if (auto* field = dynamic_cast<SearchField*>(&sender); field && detailDD)
        detailDD->searchFiles(field->stringValue());
    if (detailView) detailView->reloadData();
}

DuplicateBottomDetailController* DuplicateTopKindController::getDuplicateBottomDetailController() {
    ViewController* up = this;
    // Four steps up: the kind switch, the detail screen with the buttons, the container that holds
    // that screen, then the split. If the chain is shorter or ends in another type, the cast gives
    // null and the caller gets no pane.
    for (int i = 0; i < 4 && up; ++i)
        up = up->parent();
    auto* split = dynamic_cast<RightSplitController*>(up);
    if (!split) return nullptr;
    auto* bottom = dynamic_cast<RightBottomTabSwitchController*>(
        split->child(static_cast<std::size_t>(RightSplitController::chilrenDict.at("BottomController"))));
    return dynamic_cast<DuplicateBottomDetailController*>(
        RightSplitController::tabChild(bottom, "Duplicate Detail"));
}

// Copies only the group states into the pane's list, matched by finder. Unlike reloadCateData it
// keeps the rows in their sorted order.
void DuplicateTopKindController::takeStatesFromModule() {
    const std::vector<Category>* groups = moduleGroups();
    if (!cate || !groups) return;
    for (Category& g : *cate)
        if (!isPlaceholder(g) && g.finder && isGroupOfModule(*g.finder))
            g.state = (*groups)[static_cast<std::size_t>(*g.finder)].state;
}

void DuplicateTopKindController::refreshTotals() {
    if (auto* bottom = getDuplicateBottomDetailController()) bottom->updateSelectItemNumberAndSize();
}

// Worked out from the selected row at each call, whereas outlineFinder_ is what was noted when the
// outline was last filled.
std::optional<std::int64_t> DuplicateTopKindController::shownFinder() const {
    if (!cate || categoryRow < 0 || categoryRow >= static_cast<std::int64_t>(cate->size()))
        return std::nullopt;
    const Category& group = (*cate)[static_cast<std::size_t>(categoryRow)];
    if (isPlaceholder(group) || !group.finder || !isGroupOfModule(*group.finder)) return std::nullopt;
    return group.finder;
}

// Handles a click on a group's check box: writes the state to the module table, takes the states
// back into the list, and selects the row so that its copies show on the right.
void DuplicateTopKindController::categoryUpdateStatus(Button& sender) {
    if (!categoryView || !cate) return;
    const std::int64_t r = categoryView->row(&sender);
    // The sender may no longer belong to a row of the current list; such a click is ignored.
    if (r < 0 || r >= static_cast<std::int64_t>(cate->size())) return;
    const Category& group = (*cate)[static_cast<std::size_t>(r)];
    // Logged under the group's own place in the module, not the row the pane shows it in; taken
    // before the pane's list is filled again.
    const std::int64_t logged = group.finder ? *group.finder : -1;
    if (isPlaceholder(group) || !group.finder || !isGroupOfModule(*group.finder)) {
        // The box has already changed by the time its action runs, so a refused click has to be
        // undone by hand.
        sender.setState(StateOff);
        showPopup("Error", "Empty category can't be choose");
    } else {
        // A click can step a three-state box to mixed, which is no choice a user can make for a
        // group; it counts as on.
        if (sender.state() == StateMixed) sender.setState(StateOn);
        // Written under the finder, not r. If the third image group is the module's group 7, the
        // row is 2 but the write goes to 7.
        AppModuleService::updateState(sender.state(), module, *group.finder, -1, -1);
        // The list keeps its order; its rows are drawn from it again by a sort or a reload.
        takeStatesFromModule();
        categoryView->selectRowIndexes({r}, false);
        selectCategoryRow(r);
    }
    // Totals and logging run for a refused click as well; a group without a finder is then logged
    // as -1.
    refreshTotals();
    UsageReporter::logEvent(UsageEvent::categoryButton,
                            UsageEvent::getCategoryScanButtonName(module, logged));
}

// Handles a click on a copy's check box. The write goes through detailUpdateState, after which the
// table is read again because the state of the whole group may have changed with that of the copy.
void DuplicateTopKindController::detailUpdateStatus(Button& sender) {
    if (!detailView) return;
    const std::int64_t r = detailView->row(&sender);
    if (r < 0) return;
    const auto row = detailView->item(r).as<FolderInfo>();
    // Written to the group the outline shows, whatever order the table is in.
    const std::optional<std::int64_t> finder = outlineFinder_;
    if (!row || isPlaceholder(*row) || !finder || !isGroupOfModule(*finder)) {
        sender.setState(StateOff);
        showPopup(UIUtil::localizedString("Error"),
                  UIUtil::localizedString("Empty category can't be choose"));
        refreshTotals();
        return;
    }
    detailUpdateState(sender, module, *detailView, r, *finder);
    reloadCateData();
    // The re-read brings back the module's order: the selection follows the group shown.
    if (cate)
        for (std::size_t i = 0; i < cate->size(); ++i)
            if ((*cate)[i].finder == finder) categoryRow = static_cast<std::int64_t>(i);
    if (categoryView) {
        categoryView->reloadData();
        categoryView->selectRowIndexes({categoryRow}, false);
    }
    // Names just the clicked row and its first column, so the rest of the outline is not asked for
    // again.
    detailView->reloadData({r}, {0});
    refreshTotals();
}

// Sorts the pane's own list and leaves the module table in its order. categoryRow stays the same
// number, so after the reload the outline shows whichever group has moved to that row.
void DuplicateTopKindController::sort(View& sender) {
    if (auto* list = dynamic_cast<PopUpButton*>(&sender)) {
        const bool picked =
            pickSortItem(*list, [this](const PopUpButton::Item& direction, const PopUpButton::Item& key) {
                if (cate) childSort(*cate, wordOf(direction), wordOf(key));
            });
        if (picked) showSortOrder(*list);
    }
    reloadData();
}

void DuplicateTopKindController::childSort(std::vector<Category>& groups, const std::string& sortDirection,
                                           const std::string& sortby) {
    // Any word but "ascending" sorts downwards, and a key other than "name" or "size" leaves the
    // list as it is.
    const bool ascending = sortDirection == "ascending";
    if (sortby == "name")
        std::stable_sort(groups.begin(), groups.end(), [&](const Category& a, const Category& b) {
            return ascending ? a.title < b.title : b.title < a.title;
        });
    else if (sortby == "size")
        std::stable_sort(groups.begin(), groups.end(), [&](const Category& a, const Category& b) {
            // Descending swaps the operands rather than reversing the result, so equal groups keep
            // their earlier order both ways. With A of size 5, B of 3 and C of 5, ascending gives
            // B, A, C and descending A, C, B.
            return ascending ? a.size < b.size : b.size < a.size;
        });
}

// Once the module has been changed the list is read afresh, since the click can affect every row;
// a list holding just the placeholder is left alone.
void DuplicateTopKindController::selectAllCategoryAction(Button& sender) {
    if (!cate || isPlaceholderList(*cate) || !categoryView) return;
    selectAllCategory(sender, module, categoryRow, *categoryView);
    reloadCateData();
    reloadData();
    refreshTotals();
}

void DuplicateTopKindController::selectAllDetailAction(Button& sender) {
    if (!cate || isPlaceholderList(*cate) || !detailView) return;
    // Copied first, because reloadData below ends in reloadDetail, which sets outlineFinder_ anew.
    const std::optional<std::int64_t> finder = outlineFinder_;
    if (!finder || !isGroupOfModule(*finder)) return;
    selectAllDetail(sender, module, *finder, *detailView);
    reloadCateData();
    // Finds the row the group has after the re-read: if the kind's groups have finders 1, 4 and 7,
    // finder 7 is row 2. Without this reloadData could switch the outline to another group.
    if (cate)
        for (std::size_t i = 0; i < cate->size(); ++i)
            if ((*cate)[i].finder == finder) categoryRow = static_cast<std::int64_t>(i);
    reloadData();
    refreshTotals();
}

// Both texts must match, so a real group that merely shares the placeholder's title still counts
// as real.
bool DuplicateTopKindController::isPlaceholder(const Category& group) {
    return group.title == DuplicateService::emptyCateName &&
           group.description == DuplicateService::emptyCateDesc;
}

// The size is tested too: a real file that has this name and any content is not taken for the
// placeholder.
bool DuplicateTopKindController::isPlaceholder(const FolderInfo& row) {
    return row.size == 0 && row.name == DuplicateService::emptyFileName;
}

// Judges the list by the first file of its first group. An empty list, or a first group without
// files, is not a placeholder list.
bool DuplicateTopKindController::isPlaceholderList(const std::vector<Category>& groups) {
    return !groups.empty() && !groups.front().files.empty() &&
           groups.front().files.front()->name == DuplicateService::emptyFileName;
}

std::int64_t DuplicateTopKindController::numberOfRows(TableView&) {
    return static_cast<std::int64_t>(cate ? cate->size() : 0);
}

double DuplicateTopKindController::tableViewHeightOfRow(TableView&, std::int64_t) {
    return 69;
}

// Fills a cell from the pane's copy of the group, which is why states must be brought back from
// the module before the table is drawn. Returning null leaves the row without a cell.
TableCellView* DuplicateTopKindController::tableView(TableView& tableView, TableColumn*, std::int64_t row) {
    if (!cate || row < 0 || row >= static_cast<std::int64_t>(cate->size())) return nullptr;
    const Category& g = (*cate)[static_cast<std::size_t>(row)];
    auto* cell = dynamic_cast<DuplicateCellView*>(tableView.makeView(cellViewName, this));
    if (!cell) return nullptr;
    cell->categoryCheck->setState(g.state);
    cell->categoryImage->setImage(Image::named(g.image));
    cell->categoryTitle->setStringValue(DetailDD::shortened(g.title, 22));
    // The tip carries the full title, since the label may show a shortened one.
    cell->categoryTitle->setToolTipText(g.title);
    cell->categorySize->setStringValue(byteForrmat.string(g.size));
    cell->childNumber->setStringValue(std::to_string(g.files.size()));
    const Color badge = UIInfo::nsColor("category_size_font");
    cell->categorySize->setBackgroundColor(badge);
    cell->childNumber->setBackgroundColor(badge);
    UIUtil::setTextAttribute(*cell->categorySize, UIInfo::nsMyUI("category_size_text_font"),
                             TextAlignment::center);
    UIUtil::setTextAttribute(*cell->categoryTitle, UIInfo::nsMyUI("category_title_font"));
    UIUtil::setTextAttribute(*cell->childNumber, UIInfo::nsMyUI("category_size_text_font"),
                             TextAlignment::center);
    return cell;
}

// Approves each selection, but also does the work of one: the outline and preview move to the row
// here, before the table itself has finished selecting it.
bool DuplicateTopKindController::tableViewShouldSelectRow(TableView&, std::int64_t row) {
    selectCategoryRow(row);
    return true;
}

std::unique_ptr<TableRowView> DuplicateTopKindController::tableViewRowViewForRow(TableView&, std::int64_t) {
    auto rowView = std::make_unique<CustomHighlineRowView>();
    rowView->setTableSelectColor(UIInfo::nsColor("main_category_select_color"));
    return rowView;
}
