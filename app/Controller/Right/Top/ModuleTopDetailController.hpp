#pragma once
// The upper half of a module's detail until the module has a screen of its own: the module's
// categories with their tri-state boxes, the items of the chosen category in an outline, and a
// select-all box over each list. Every tick goes to the module table and to the bar below.

#include "app/Controller/Right/Top/RightTopViewController.hpp"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

class Button;
class CategoryDD;
class DetailDD;
class OutlineView;
class TableView;

class ModuleTopDetailController : public RightTopViewController {
public:
    explicit ModuleTopDetailController(std::string moduleName);
    ~ModuleTopDetailController() override;

    QPointer<TableView> categoryTableView;
    QPointer<OutlineView> detailOutlineView;
    QPointer<Button> selectAllCategoryBtn;
    QPointer<Button> selectAllDetailBtn;
    const std::string controllerName;
    const std::int64_t moduleIndex;
    // The category whose items the outline shows.
    std::int64_t categoryRow = 0;

    void viewDidLoad() override;
    void viewWillAppear() override;

    // Shows the module table as it is now.
    virtual void reloadData();
    virtual void selectCategory(std::int64_t row);

protected:
    void loadView() override;

private:
    void categoryBoxClicked(Button& box);
    void detailBoxClicked(Button& box);
    // The lists and the bar below follow a change of ticks.
    void ticksChanged();

    std::unique_ptr<CategoryDD> categoryDD_;
    std::unique_ptr<DetailDD> detailDD_;
};
