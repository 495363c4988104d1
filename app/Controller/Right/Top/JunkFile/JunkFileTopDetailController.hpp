#pragma once
// The upper half of "Junk File Detail": the module's categories on the left, the chosen
// category's rows on the right, each with a tri-state box, two select-all boxes, a sort pop-up and
// a search field. Every tick goes straight into the module table, which is what a clean removes,
// and the bottom half is asked to redraw the ticked size and count.

#include "app/Controller/Right/Top/RightTopViewController.hpp"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

class Box;
class Button;
class CategoryDD;
class DetailDD;
class OutlineView;
class PopUpButton;
class SearchField;
class TableView;
class View;

class JunkFileTopDetailController : public RightTopViewController {
public:
    JunkFileTopDetailController();
    ~JunkFileTopDetailController() override;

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

    std::unique_ptr<CategoryDD> categoryDD;
    std::unique_ptr<DetailDD> detailDD;
    const std::string converName = "Junk File Detail";
    std::int64_t categoryRow = 0;

    void viewWillAppear() override;

    virtual void reloadData();
    virtual void reloadCategory();
    virtual void selectCategoryRow(std::int64_t row);
    virtual void reloadDetail();
    virtual void categoryUpdateStatus(Button& sender);
    virtual void detailUpdateStatus(Button& sender);
    virtual void selectFiles(View& sender);
    virtual void selectAllCategoryAction(Button& sender);
    virtual void selectAllDetailAction(Button& sender);
    virtual void sortAction(View& sender);
    // After a clean: every tick of the module off.
    virtual void cannelSelectAllDetail();

protected:
    void loadView() override;

private:
    void refreshBottom();
};
