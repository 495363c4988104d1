/*
 * Holds the work shared by the top halves of the module screens: filling in title, description and
 * picture, swapping picture and ring, turning summed scan steps into a percentage, sorting, and
 * carrying ticks from the boxes into the module table. A clicked box is first settled to on or
 * off, then the state is written through AppModuleService or, for many plain files at once,
 * directly into the table, and the rows concerned are redrawn. The "same file" variants then pass
 * the URLs of the ticked rows to TwinTicks, so that copies in other categories follow.
 */
#include "app/Controller/Right/Top/RightTopViewController.hpp"

#include "app/AppModuleService.hpp"
#include "app/Controller/Left/LeftTabSwitchController.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"
#include "app/Controller/RootViewController.hpp"
#include "app/FolderInfo.hpp"
#include "app/Module.hpp"
#include "app/Services.hpp"
#include "app/SettingInfo.hpp"
#include "app/TwinTicks.hpp"
#include "app/UIInfo.hpp"
#include "app/View/CategoryDD.hpp"
#include "app/View/DetailDD.hpp"
#include "app/View/ScanAnimationView.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Box.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/ImageView.hpp"
#include "platform/appkit/OutlineView.hpp"
#include "platform/appkit/PopUpButton.hpp"
#include "platform/appkit/TableView.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/foundation/AsciiCase.hpp"

#include <QPointer>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

namespace {

std::string localised(const std::string& key) {
    return UIUtil::localizedString(key);
}

// A click has already stepped the box; a box that reads mixed is taken as ticked, so the model
// only ever receives on or off from a click.
std::int64_t readClick(Button& cb) {
    // The box itself is changed too, so later reads of its state agree with the value returned
    // here.
    if (cb.state() == StateMixed) cb.setState(StateOn);
    return cb.state();
}

// The copies of the clicked rows in the module's other categories take the box's state (the
// state the click left, once no box is given or it is gone) after the click (see TwinTicks).
void tickCopiesLater(std::set<std::string> urls, std::int64_t moduleIndex, std::int64_t categoryRow,
                     QPointer<Button> box, std::int64_t clickedState, std::function<void()> reloadData) {
    TwinTicks::tickLater(
        moduleIndex, categoryRow, std::move(urls),
        [box = std::move(box), clickedState] { return box ? box->state() : clickedState; },
        std::move(reloadData));
}

// The select-all box's title, chosen from the state the click left.
void titleSelectAll(Button& cb) {
    // Two lookups: SettingInfo turns the setting's name into a text key, which is then localised.
    const std::string key = cb.state() == StateOn ? "category_unselect_text" : "category_select_text";
    cb.setTitle(localised(SettingInfo::valueOf(key)));
}

// Every top-level item on show, wherever expanded items have pushed it: the ticks left on an
// item that select-all passed over would be cleaned with the rest. Rows are found again per
// item, as a reload may move what follows.
void forEachShownItem(OutlineView& detailOutlineView, const std::function<void(std::int64_t row)>& update) {
    std::vector<OutlineItem> shown;
    for (std::int64_t row = 0; row < detailOutlineView.numberOfRows(); ++row)
        if (detailOutlineView.level(row) == 0) shown.push_back(detailOutlineView.item(row));
    for (const OutlineItem& item : shown) {
        const std::int64_t row = detailOutlineView.row(item);
        // An item that a reload has taken out of the outline has no row any more and is passed
        // over.
        if (row >= 0) update(row);
    }
}

} // namespace

RightTopViewController::RightTopViewController() : modules(AppModuleService::appModules()) {}

RightTopViewController::~RightTopViewController() = default;

// Finds the neighbouring containers by walking up the parents: the first is the top tab switch,
// the second the split, the third the root controller. The bottom and left panes are then fetched
// as children of the split and the root. Each pointer is looked up only while it is null, so one
// set beforehand is kept, and a parent of another kind leaves it null.
void RightTopViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    if (auto* v = dynamic_cast<View*>(view())) {
        v->setWantsLayer(true);
        v->layer().backgroundColor = UIInfo::nsColor("right_main_view_color");
        v->setNeedsDisplay();
    }
    if (!rightTopTabSwitchController)
        rightTopTabSwitchController = dynamic_cast<RightTopTabSwitchController*>(parent());
    if (!rightBottomTabSwitchController && parent()) {
        if (auto* split = dynamic_cast<RightSplitController*>(parent()->parent()))
            rightBottomTabSwitchController = dynamic_cast<RightBottomTabSwitchController*>(
                split->child(RightSplitController::chilrenDict.at("BottomController")));
    }
    if (!leftTabSwitchController && parent() && parent()->parent()) {
        if (auto* root = dynamic_cast<RootViewController*>(parent()->parent()->parent()))
            leftTabSwitchController = dynamic_cast<LeftTabSwitchController*>(
                root->child(RootViewController::chilrenDict.at("LeftController")));
    }
    // The pane's container keeps the screen's view the size of the pane.
}

void RightTopViewController::updateWillApperaViewInScanning(TextField& titleLabel, TextField& descLabel,
                                                            ImageView& imageViews,
                                                            const std::string& controllerName) {
    // The shared filling also sets the module's picture, so the picture has to be cleared after
    // it, not before.
    updateWillApperaView(titleLabel, descLabel, imageViews, controllerName);
    imageViews.setImage(std::nullopt);
}

void RightTopViewController::updateWillApperaView(TextField& titleLabel, TextField& descLabel,
                                                  ImageView& imageViews, const std::string& controllerName) {
    const int position = RightSplitController::viewNameConvertViewNumber(controllerName);
    const auto& all = AppModuleService::appModules();
    // The cast turns a negative position into a huge number, so this one test rejects both -1 and
    // a position past the last module. The labels and the picture then stay as they were.
    if (static_cast<std::size_t>(position) >= all.size()) return;
    const Module& module = all[static_cast<std::size_t>(position)];
    titleLabel.setStringValue(localised(module.title));
    descLabel.setStringValue(localised(module.description));
    UIUtil::setTextAttribute(titleLabel, UIInfo::nsMyUI("module_title_font"), TextAlignment::center);
    UIUtil::setTextAttribute(descLabel, UIInfo::nsMyUI("module_header_font"), TextAlignment::center);
    imageViews.setImage(Image::named(module.image));
}

// The same row number addresses the category in the module table and the line in the list, so the
// caller must pass a row for which the two agree. The two -1 name no item and no child: the write
// is for the category as a whole.
void RightTopViewController::cateUpdateState(Button& cb, std::int64_t moduleIndex, TableView& cateTableView,
                                             std::int64_t row) {
    const std::int64_t state = readClick(cb);
    AppModuleService::updateState(state, moduleIndex, row, -1, -1);
    cateTableView.selectRowIndexes({row}, false);
}

// Writes one click in the outline to the module table. The row only says where the item is drawn;
// its place in the table is its findex, which still holds when the outline is sorted or searched.
// For example, a child with findex 2, under a parent with findex 0 in category 1, is written to
// category 1, item 0, child 2.
void RightTopViewController::detailUpdateState(Button& cb, std::int64_t moduleIndex,
                                               OutlineView& detailOutlineView, std::int64_t row,
                                               std::int64_t categoryRow) {
    const OutlineItem item = detailOutlineView.item(row);
    const auto node = item.as<FolderInfo>();
    // A row with no FolderInfo behind it writes nothing and leaves the box as the click set it.
    if (!node) return;
    const std::int64_t level = detailOutlineView.level(row);
    const std::int64_t state = readClick(cb);
    if (level == 0) {
        // An item with children is written with -1 in the child's place and redrawn together with
        // its children, whose boxes change with it; one without children passes no child index at
        // all.
        if (detailOutlineView.isExpandable(item)) {
            AppModuleService::updateState(state, moduleIndex, categoryRow, node->findex, -1);
            detailOutlineView.reloadItem(item, true);
        } else {
            AppModuleService::updateState(state, moduleIndex, categoryRow, node->findex, std::nullopt);
        }
        detailOutlineView.reloadItem(item);
        return;
    }
    // A child's findex counts within its parent, so the write needs both. The parent is redrawn
    // afterwards because its own mark depends on its children.
    const OutlineItem parentItem = detailOutlineView.parent(item);
    const auto parentNode = parentItem.as<FolderInfo>();
    if (!parentNode) return;
    AppModuleService::updateState(state, moduleIndex, categoryRow, parentNode->findex, node->findex);
    detailOutlineView.reloadItem(parentItem);
}

void RightTopViewController::detailSameFileUpdateState(Button& cb, std::int64_t moduleIndex,
                                                       OutlineView& detailOutlineView, std::int64_t row,
                                                       std::int64_t categoryRow,
                                                       std::function<void()> reloadData) {
    // The node is taken before the tick, since the tick reloads items and the row is not looked up
    // again. Without a node neither the row nor its copies are ticked.
    const auto node = detailOutlineView.item(row).as<FolderInfo>();
    if (!node) return;
    detailUpdateState(cb, moduleIndex, detailOutlineView, row, categoryRow);

    // The tick above has settled the box, so the state passed on is on or off, not mixed.
    tickCopiesLater({node->url.absoluteString()}, moduleIndex, categoryRow, &cb, cb.state(),
                    std::move(reloadData));
}

void RightTopViewController::cateSameFileUpdateState(Button& cb, std::int64_t moduleIndex,
                                                     TableView& cateTableView, std::int64_t row,
                                                     std::function<void()> reloadData) {
    cateUpdateState(cb, moduleIndex, cateTableView, row);
    const auto* categories = AppModuleService::categoriesOf(moduleIndex);
    // With no such category in the table there are no files to look for copies of, so the work
    // ends after the tick itself.
    if (!categories || row < 0 || static_cast<std::size_t>(row) >= categories->size()) return;
    // Read after the tick, so its state is the one the click has just produced.
    const Category& category = (*categories)[static_cast<std::size_t>(row)];
    std::set<std::string> urls;
    for (const auto& file : category.files)
        urls.insert(file->url.absoluteString());
    // The list may draw the box for another category by the time the copies are ticked: they
    // take the state this click gave the category.
    tickCopiesLater(std::move(urls), moduleIndex, row, nullptr, category.state, std::move(reloadData));
}

void RightTopViewController::viewChangeInScan(ScanAnimationView& animationView, ImageView& imageViews) {
    imageViews.hide();
    animationView.show();
    // A screen shown again while its scan runs keeps the ring that turns already.
    if (animationView.animationKeys().empty()) animationView.loading();
}

void RightTopViewController::viewChangeInScanDone(ScanAnimationView& animationView, ImageView& imageViews) {
    imageViews.show();
    animationView.hide();
    animationView.reset();
}

std::string RightTopViewController::percentText(float percent, float scale) {
    // The share of the whole scan: the steps a module reports add up to its scale. The sum of many
    // float steps lands a hair off the scale, so what is within a ten-thousandth of it is done;
    // anything short of that stays below 100%.
    const double share = scale > 0 ? static_cast<double>(percent) / static_cast<double>(scale) : 0.0;
    // With a scale of 1, a sum of 0.5 gives 50%. A sum of 0.997 would round to 100, but is held at
    // 99 because it lies below 0.9999. A sum of 0.004 rounds to 0, and a scale of zero or less
    // also gives 0%.
    long shown = 0;
    if (share >= 0.9999)
        shown = 100;
    else if (share > 0)
        shown = std::min(99L, std::lround(share * 100));
    return std::to_string(shown) + "%";
}

// Expects the sum of the steps so far, not the latest step, and percentScale must already hold
// this scan's total. The module number passed last is not used.
void RightTopViewController::percentChangeInScan(float percent, TextField& percentLabel, std::int64_t) {
    percentLabel.setStringValue(percentText(percent, percentScale));
    UIUtil::setTextAttribute(percentLabel, UIInfo::nsMyUI("module_title_font"), TextAlignment::center);
}

std::string RightTopViewController::handleString(const std::string& url) {
    return Services::handleString(url);
}

// Blocks until the user answers. A button text given by the caller is shown as it is, so it must
// already be localised; only the default "OK" is looked up here.
void RightTopViewController::showPopup(const std::string& title, const std::string& desc,
                                       const std::optional<std::string>& btnDesc) {
    Alert alert;
    alert.messageText = title;
    alert.informativeText = desc;
    alert.addButton(btnDesc ? *btnDesc : localised("OK"));
    alert.runModal();
}

void RightTopViewController::selectAllDetail(Button& cb, std::int64_t moduleIndex, std::int64_t categoryRow,
                                             OutlineView& detailOutlineView) {
    titleSelectAll(cb);
    // The URLs returned are dropped: this variant leaves copies in other categories alone.
    tickShownItems(cb, moduleIndex, categoryRow, detailOutlineView);
}

void RightTopViewController::selectAllSameDetail(Button& cb, std::int64_t moduleIndex,
                                                 std::int64_t categoryRow, OutlineView& detailOutlineView,
                                                 std::function<void()> reloadData) {
    titleSelectAll(cb);
    // Only rows the outline shows are ticked and collected, so a file hidden by a search does not
    // pass a tick on to its copies.
    std::set<std::string> urls = tickShownItems(cb, moduleIndex, categoryRow, detailOutlineView);
    tickCopiesLater(std::move(urls), moduleIndex, categoryRow, &cb, cb.state(), std::move(reloadData));
}

// What a click on each shown top-level item's box does. An item without children is written
// straight into the table and its category's mark is recomputed once at the end, not once per
// row, so a list of many thousand files is ticked at once.
std::set<std::string> RightTopViewController::tickShownItems(Button& cb, std::int64_t moduleIndex,
                                                             std::int64_t categoryRow,
                                                             OutlineView& detailOutlineView) {
    const std::int64_t state = readClick(cb);
    // A reference to the service's own table, so the direct writes further down land in the real
    // data.
    auto& modules = AppModuleService::appModules();
    // Stays null when either index is out of range; each item then goes through detailUpdateState
    // instead of the direct write.
    Category* category = nullptr;
    if (moduleIndex >= 0 && static_cast<std::size_t>(moduleIndex) < modules.size()) {
        auto& categories = modules[static_cast<std::size_t>(moduleIndex)].categories;
        if (categories && categoryRow >= 0 && static_cast<std::size_t>(categoryRow) < categories->size())
            category = &(*categories)[static_cast<std::size_t>(categoryRow)];
    }
    std::set<std::string> urls;
    bool written = false;
    forEachShownItem(detailOutlineView, [&](std::int64_t row) {
        const OutlineItem item = detailOutlineView.item(row);
        const auto node = item.as<FolderInfo>();
        if (!node) return;
        // Collected before the two paths part, so the caller gets the URLs of directly written
        // files and of expandable items alike. A URL shown twice is kept once.
        urls.insert(node->url.absoluteString());
        const auto at = node->findex;
        // The direct write is only for items without children and with a findex inside the
        // category's files. If plain files with findex 4 and 0 and a folder with findex 2 are
        // shown, files[4] and files[0] are set here, while the folder takes the slower path below,
        // which also deals with its children.
        if (category && !detailOutlineView.isExpandable(item) && at >= 0 &&
            static_cast<std::size_t>(at) < category->files.size()) {
            category->files[static_cast<std::size_t>(at)]->checked = state;
            written = true;
        } else {
            detailUpdateState(cb, moduleIndex, detailOutlineView, row, categoryRow);
        }
    });
    // The direct writes skip updateState, so the category's mark and the outline's boxes are still
    // out of date here. The mark is worked out from all the category's files, shown or not, so
    // after a search it need not come out fully ticked. A true flag also means that category is
    // not null.
    if (written) {
        category->state = AppModuleService::calculateParentState(category->files);
        detailOutlineView.reloadData();
    }
    return urls;
}

// Goes through the module table's categories, not through the rows on show, so a category that the
// list leaves out is ticked too. Each step also selects its row. A module without categories gets
// only the new title.
void RightTopViewController::selectAllCategory(Button& cb, std::int64_t moduleIndex, std::int64_t,
                                               TableView& categoryTableView) {
    titleSelectAll(cb);
    const auto* categories = AppModuleService::categoriesOf(moduleIndex);
    const std::size_t count = categories ? categories->size() : 0;
    for (std::size_t row = 0; row < count; ++row)
        cateUpdateState(cb, moduleIndex, categoryTableView, static_cast<std::int64_t>(row));
}

// The sort menu holds what to sort by (tags up to 4) and which way (tags from 5).
bool RightTopViewController::pickSortItem(PopUpButton& pub, const SortRows& sortRows) {
    // The menu works as two groups of which each keeps one tick, the key and the direction. The
    // item just chosen supplies one half of the order and the ticked item of the other group the
    // other half, always handed on as direction first, key second. With tags 2 and 5 ticked,
    // choosing 6 sorts by 6 and 2, and choosing 3 instead sorts by 5 and 3.
    PopUpButton::Item* chosen = pub.selectedItem();
    if (!chosen) return false;
    const bool direction = chosen->tag > 4;
    for (PopUpButton::Item& item : pub.itemArray()) {
        // Clears the chosen item's whole group, itself included. If nothing is ticked in the other
        // group, no sort runs, yet the choice is still ticked and reported as picked.
        if ((item.tag > 4) == direction)
            item.state = StateOff;
        else if (item.state == StateOn)
            direction ? sortRows(*chosen, item) : sortRows(item, *chosen);
    }
    // Has to come after the loop, which has just turned this item off with the rest of its group.
    chosen->state = StateOn;
    return true;
}

// The lists' sorts read the key and the direction from the titles, lowered.
void RightTopViewController::sort(PopUpButton& pub, OutlineView& detailOutlineView, DetailDD* detailDD) {
    // Without a data source the menu's ticks still change, but no rows are reordered.
    const bool picked =
        pickSortItem(pub, [detailDD](const PopUpButton::Item& direction, const PopUpButton::Item& key) {
            if (detailDD) detailDD->sort(AsciiCase::lowered(direction.title), AsciiCase::lowered(key.title));
        });
    // Sorting reorders the data source's rows; the outline shows the new order once it is
    // reloaded.
    if (picked) detailOutlineView.reloadData();
}

// Takes no list and so reloads none itself, unlike the outline's sort above.
void RightTopViewController::categorySort(PopUpButton& pub, CategoryDD* categoryDD) {
    pickSortItem(pub, [categoryDD](const PopUpButton::Item& direction, const PopUpButton::Item& key) {
        if (categoryDD) categoryDD->sort(AsciiCase::lowered(direction.title), AsciiCase::lowered(key.title));
    });
}

void RightTopViewController::addColorToDetailScrollTopView(View& detailScrollTopView) {
    detailScrollTopView.setWantsLayer(true);
    detailScrollTopView.layer().backgroundColor = UIInfo::nsColor("table_background_date_font");
    detailScrollTopView.setNeedsDisplay();
}

void RightTopViewController::setHorizontal(Box& top, Box& bottom, Box& left, Box& right) {
    for (Box* box : {&top, &bottom, &left, &right}) {
        box->boxType = BoxType::custom;
        box->borderType = BorderType::bezelBorder;
        box->borderWidth = 0.1;
        // Each line keeps its length and is thinned to 0.1 the other way: a top line of 600 by 5
        // becomes 600 by 0.1, and a left line of 5 by 400 becomes 0.1 by 400.
        const Size own = box->boundsSize();
        const bool across = box == &top || box == &bottom;
        box->setBoundsSize(across ? Size{own.width, 0.1} : Size{0.1, own.height});
        box->borderColor = UIInfo::nsColor("horizontalLine-center-color");
    }
}

// Names what the next click will do. A mixed box counts as not fully ticked and reads "Select
// All". Unlike titleSelectAll, the keys are fixed here and do not come from the settings.
void RightTopViewController::updateSelectName(Button& btn) {
    btn.setTitle(localised(btn.state() == StateOn ? "Deselect All" : "Select All"));
}
