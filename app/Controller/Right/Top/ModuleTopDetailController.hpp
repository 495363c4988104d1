#pragma once
// The upper half of a module's detail screen, and the template each cleaning module's own detail
// builds on: the module's categories in a table, the chosen category's items in an outline, each
// row with a tri-state box, a select-all box over each list, and the parts a module may leave out:
// a sort pop-up and a search field in the strip above the outline, and lines along the lists'
// edges. Every tick goes straight into the module table, which is what a clean removes, and the
// bottom half of the pair is asked to redraw the ticked size and count.
//
// How a module builds its four screens on the bases (the Junk File screens are the example):
// - Overview, top: derive from ModuleTopOverviewController with the module's name, and set
//   percentScale to what the module's scan steps add up to.
// - Overview, bottom: derive from ModuleBottomOverviewController with the module's name and its
//   scan (a function of progress, percent and done, run on a worker). The base runs the button,
//   the scan state, the ring above and the move to the detail pair when the scan ends.
// - Detail, top: derive from this class with the module's name and its Parts. Search and sort act
//   on the outline or, with Parts::on set to categories, on the category list; a module whose
//   detail is not two lists (its own panes) overrides loadView, and every operation here passes
//   over the widgets such a layout does not make. Override categories() when the lists show
//   something else than the module table's categories, refreshBottom() when another screen than
//   the pair's bottom half follows the ticks.
// - Detail, bottom: derive from ModuleBottomDetailController with the module's name and its clean
//   (a function of the engine's report receiver). The base runs Back, Re-Scan and Clean, the
//   confirmation, the labels and the end on the clean-done screens; a module adds its own
//   buttons to the bar in loadView and overrides done(size, number) where its end differs.
// - Name the four in MainStoryboard's makeScreen under "<module> Overview" and "<module> Detail".
// A module overrides only what is its own; what two modules would both write belongs here.

#include "app/Category.hpp"
#include "app/Controller/Right/Top/RightTopViewController.hpp"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Box;
class Button;
class CategoryDD;
class DetailDD;
class OutlineView;
class PopUpButton;
class QBoxLayout;
class QWidget;
class SearchField;
class TableView;
class View;

class ModuleTopDetailController : public RightTopViewController {
public:
    // What a module's detail shows beside its two lists and their select-all boxes.
    struct Parts {
        enum class List { outline, categories };
        bool sortPopUp = true;
        bool searchField = true;
        bool edgeLines = true;
        // The list the sort pop-up and the search field act on.
        List on = List::outline;
        // Whether a search posts its usage event.
        bool searchEvent = true;

        // The two lists alone: the detail of a module that has no screen of its own yet.
        static Parts listsOnly() { return {false, false, false, List::outline}; }
    };

    ModuleTopDetailController(std::string moduleName, Parts parts);
    ~ModuleTopDetailController() override;

    // The category list's width: a row's title and description in any of the six languages fit it
    // on the lines the row has, beside the icon and the size badge. A window too narrow for it and
    // the outline's header strip narrows it down to the least width.
    static constexpr int categoryListWidth = 340;
    static constexpr int categoryListLeastWidth = 300;
    QPointer<TableView> categoryTableView;
    QPointer<OutlineView> detailOutlineView;
    QPointer<Button> selectAllDetailBtn;
    QPointer<View> detailScrollTopView;
    QPointer<Button> selectCategoryBtn;
    QPointer<Box> topHorizontalLine;
    QPointer<Box> leftHorizontalLine;
    QPointer<Box> bottomHorizontalLine;
    QPointer<Box> rightHorizontalLine;
    QPointer<PopUpButton> sortBtn;
    QPointer<SearchField> searchField;

    // Made at the first reload and kept; later reloads renew their rows.
    std::unique_ptr<CategoryDD> categoryDD;
    std::unique_ptr<DetailDD> detailDD;
    const std::string controllerName;
    const std::int64_t moduleIndex;
    // The name of the screen pair, the key of both halves in the tab containers.
    const std::string converName;
    const Parts parts;
    // The row of the category list whose items the outline shows.
    std::int64_t categoryRow = 0;

    void viewWillAppear() override;

    // Shows the module table as it is now: the categories, then the chosen category's items.
    virtual void reloadData();
    virtual void reloadCategory();
    virtual void selectCategoryRow(std::int64_t row);
    virtual void reloadDetail();
    // The boxes' actions.
    virtual void categoryUpdateStatus(Button& sender);
    virtual void detailUpdateStatus(Button& sender);
    virtual void selectAllCategoryAction(Button& sender);
    virtual void selectAllDetailAction(Button& sender);
    // The search field's and the sort pop-up's actions; a sender of another kind sorts nothing
    // and searches nothing.
    virtual void selectFiles(View& sender);
    // The sort pop-up's title from the key and direction ticked in it.
    void showSortOrder();
    // The two select-all boxes from the ticks of what their lists show.
    void showSelectAllStates();
    virtual void sortAction(View& sender);
    // After a clean: every tick of the module off.
    virtual void cannelSelectAllDetail();

protected:
    void loadView() override;

    // The module-table position of the category shown at a row of the category list. A list that
    // is searched or sorted (Parts::on categories) shows its categories in another order, each
    // carrying its position as `finder`; nothing for a row it does not show.
    std::optional<std::int64_t> categoryIndex(std::int64_t row) const;

    // What a click on the box of the category at `index` (its module-table position) writes: that
    // category's rows. A module that lists one file in several categories gives its other rows
    // the same state.
    virtual void tickCategory(Button& sender, std::int64_t index);

    // What the lists show: the module table's categories of this module.
    virtual std::vector<Category> categories() const;
    // The ticks changed: the bottom half of the pair redraws the ticked size and count.
    virtual void refreshBottom();

private:
    void buildHeader(QWidget* root, QBoxLayout* outer);
    void buildLists(QWidget* root, QBoxLayout* outer);
    Box* edgeLine(QWidget* root, bool across);
};
