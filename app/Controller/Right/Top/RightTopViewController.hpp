#pragma once
// The base of every screen in the top half of the right pane: its links into the frame, a copy of
// the module table, the running scan percentage of an overview, and the presentation and tick
// operations its subclasses call from their appearance handlers and actions.

#include "platform/appkit/ViewController.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class Box;
class Button;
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

    virtual void updateWillApperaView(TextField& titleLabel, TextField& descLabel, ImageView& imageViews,
                                      const std::string& controllerName);
    virtual void updateWillApperaViewInScanning(TextField& titleLabel, TextField& descLabel,
                                                ImageView& imageViews, const std::string& controllerName);
    virtual void cateUpdateState(Button& cb, std::int64_t moduleIndex, TableView& cateTableView,
                                 std::int64_t row);
    virtual void detailUpdateState(Button& cb, std::int64_t moduleIndex, OutlineView& detailOutlineView,
                                   std::int64_t row, std::int64_t categoryRow);
    virtual void detailSameFileUpdateState(Button& cb, std::int64_t moduleIndex,
                                           OutlineView& detailOutlineView, std::int64_t row,
                                           std::int64_t categoryRow, std::function<void()> reloadData);
    virtual void viewChangeInScan(ScanAnimationView& animationView, ImageView& imageViews);
    virtual void viewChangeInScanDone(ScanAnimationView& animationView, ImageView& imageViews);
    virtual void percentChangeInScan(float percent, TextField& percentLabel, std::int64_t moduleIndex);
    virtual std::string handleString(const std::string& url);
    virtual void showPopup(const std::string& title, const std::string& desc,
                           const std::optional<std::string>& btnDesc = std::nullopt);
    virtual void selectAllDetail(Button& cb, std::int64_t moduleIndex, std::int64_t categoryRow,
                                 OutlineView& detailOutlineView);
    virtual void selectAllSameDetail(Button& cb, std::int64_t moduleIndex, std::int64_t categoryRow,
                                     OutlineView& detailOutlineView, std::function<void()> reloadData);
    virtual void selectAllCategory(Button& cb, std::int64_t moduleIndex, std::int64_t categoryRow,
                                   TableView& categoryTableView);
    virtual void addColorToDetailScrollTopView(View& detailScrollTopView);
    virtual void setHorizontal(Box& top, Box& bottom, Box& left, Box& right);
    virtual void updateSelectName(Button& btn);

    // The text shown by percentChangeInScan: the share of the scan done, 0 to 100.
    static std::string percentText(float percent, float scale);
};
