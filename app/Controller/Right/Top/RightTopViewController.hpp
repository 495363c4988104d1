#pragma once
// The base of every screen in the top half of the right pane: its links into the frame, a copy of
// the module table, the running scan percentage of an overview, and the presentation and tick
// operations its subclasses call from their appearance handlers and actions.

#include "platform/appkit/PopUpButton.hpp"
#include "platform/appkit/ViewController.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class Box;
class Button;
class CategoryDD;
class DetailDD;
class ImageView;
class LeftTabSwitchController;
struct Module;
class OutlineView;
class RightBottomTabSwitchController;
class RightTopTabSwitchController;
class ScanAnimationView;
class TableView;
class TextField;
class View;

class RightTopViewController : public ViewController {
public:
    RightTopViewController();
    ~RightTopViewController() override;

    LeftTabSwitchController* leftTabSwitchController = nullptr;
    RightBottomTabSwitchController* rightBottomTabSwitchController = nullptr;
    RightTopTabSwitchController* rightTopTabSwitchController = nullptr;
    std::vector<Module> modules;
    float per = 0;
    // What the percent steps of this screen's scan add up to when it ends; its overview sets it.
    float percentScale = 1;

    void viewDidLoad() override;

    // The module's title, description and picture, by module name; anything that is not a module
    // name shows System Status.
    virtual void updateWillApperaView(TextField& titleLabel, TextField& descLabel, ImageView& imageViews,
                                      const std::string& controllerName);
    virtual void updateWillApperaViewInScanning(TextField& titleLabel, TextField& descLabel,
                                                ImageView& imageViews, const std::string& controllerName);
    // The tick operations: a click on a category's box, on an outline row's box, and the two
    // select-all boxes. The model is written at once; the rows the change touches are reloaded.
    virtual void cateUpdateState(Button& cb, std::int64_t moduleIndex, TableView& cateTableView,
                                 std::int64_t row);
    virtual void detailUpdateState(Button& cb, std::int64_t moduleIndex, OutlineView& detailOutlineView,
                                   std::int64_t row, std::int64_t categoryRow);
    // As detailUpdateState, and the same state for the top-level rows with the same URL in the
    // module's other categories, applied on the main queue after the click, or as a clean starts
    // if that comes first (see TwinTicks); then reloadData.
    virtual void detailSameFileUpdateState(Button& cb, std::int64_t moduleIndex,
                                           OutlineView& detailOutlineView, std::int64_t row,
                                           std::int64_t categoryRow, std::function<void()> reloadData);
    // As cateUpdateState, and the category's new state for the top-level rows with the URL of one
    // of its rows in the module's other categories, applied on the main queue after the click;
    // then reloadData.
    virtual void cateSameFileUpdateState(Button& cb, std::int64_t moduleIndex, TableView& cateTableView,
                                         std::int64_t row, std::function<void()> reloadData);
    virtual void viewChangeInScan(ScanAnimationView& animationView, ImageView& imageViews);
    virtual void viewChangeInScanDone(ScanAnimationView& animationView, ImageView& imageViews);
    // Shows the share of the scan done, from the sum of the steps and percentScale.
    virtual void percentChangeInScan(float percent, TextField& percentLabel, std::int64_t moduleIndex);
    // A file URL text as a path: "file://" dropped, escapes decoded; "" when they do not decode.
    virtual std::string handleString(const std::string& url);
    virtual void showPopup(const std::string& title, const std::string& desc,
                           const std::optional<std::string>& btnDesc = std::nullopt);
    // Every top-level item the outline shows takes the box's state (children with it).
    virtual void selectAllDetail(Button& cb, std::int64_t moduleIndex, std::int64_t categoryRow,
                                 OutlineView& detailOutlineView);
    // As selectAllDetail, and the same state for the rows with those items' URLs in the module's
    // other categories, all applied on the main queue after the click; then reloadData, once.
    virtual void selectAllSameDetail(Button& cb, std::int64_t moduleIndex, std::int64_t categoryRow,
                                     OutlineView& detailOutlineView, std::function<void()> reloadData);
    virtual void selectAllCategory(Button& cb, std::int64_t moduleIndex, std::int64_t categoryRow,
                                   TableView& categoryTableView);
    // The sort pop-ups: items tagged 4 or less are keys, above 4 directions; one of each is
    // checked. The item outline is reloaded here; the category table by its screen.
    virtual void sort(PopUpButton& pub, OutlineView& detailOutlineView, DetailDD* detailDD);
    virtual void categorySort(PopUpButton& pub, CategoryDD* categoryDD);
    // What both sorts do with the pop-up: the chosen item is ticked alone in its group, and the
    // rows are sorted by sortRows(direction, key) along with the ticked item of the other group.
    // False when nothing is chosen.
    using SortRows = std::function<void(const PopUpButton::Item& direction, const PopUpButton::Item& key)>;
    static bool pickSortItem(PopUpButton& pub, const SortRows& sortRows);
    virtual void addColorToDetailScrollTopView(View& detailScrollTopView);
    virtual void setHorizontal(Box& top, Box& bottom, Box& left, Box& right);
    virtual void updateSelectName(Button& btn);

    // The select-alls' ticks of the shown items; the URL texts of the items ticked.
    std::set<std::string> tickShownItems(Button& cb, std::int64_t moduleIndex, std::int64_t categoryRow,
                                         OutlineView& detailOutlineView);

    // The text shown by percentChangeInScan: the share of the scan done, 0 to 100.
    static std::string percentText(float percent, float scale);
};
