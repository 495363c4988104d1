#pragma once
// The left module list: one row per entry of the module table, section headers among them, and
// the product name above. Choosing a module slides both right panes to that module's current
// screen; the list remembers which module is on screen. It also holds the interface-language
// bundle that every screen reads its texts from. Main thread only.

#include "app/Module.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/TabViewController.hpp"
#include "platform/appkit/TableView.hpp"
#include "platform/appkit/ViewController.hpp"
#include "platform/foundation/Bundle.hpp"

#include <QPointer>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class RightSplitController;
class RootViewController;
class TextField;
class View;

class LeftTableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    // The localisation bundle of the chosen interface language, set when the list first comes on
    // screen; it is the one UIUtil's text look-up reads.
    static inline std::optional<Bundle>& languageBundle = UIUtil::languageBundle;

    // The text of a key in the interface language (UIUtil::localizedString).
    static std::string localizedString(const std::string& key);

    LeftTableViewController();
    ~LeftTableViewController() override;

    QPointer<TableView> moduleView;
    QPointer<View> scrollViews;
    QPointer<TextField> brandTitle;
    std::vector<Module> modules;
    RootViewController* rootController = nullptr;
    RightSplitController* rightSplitController = nullptr;
    bool viewFirstShow = true;
    // The module-table position of the module whose screens the right panes show.
    std::int64_t currentRow = 0;

    void viewWillAppear() override;
    void viewDidAppear() override;

    // Switches the list and both panes to a module's overview (0) or detail (1), from elsewhere.
    virtual void convertToNewView(std::int64_t moduleIndex, std::int64_t viewStauts = 1);
    // The screen a row leads to now, or "None" for a row without screens.
    virtual std::string rowName(std::int64_t row);
    // Whether the row lies below the current one.
    virtual bool lasterViewCompareNewView(std::int64_t toRow);

    std::int64_t numberOfRows(TableView& in) override;
    double tableViewHeightOfRow(TableView& tableView, std::int64_t heightOfRow) override;
    TableCellView* tableView(TableView& tableView, TableColumn* viewFor, std::int64_t row) override;
    // A user's choice of a row: refused for a section header; a module row slides the panes.
    bool tableViewShouldSelectRow(TableView& tableView, std::int64_t shouldSelectRow) override;
    std::unique_ptr<TableRowView> tableViewRowViewForRow(TableView& tableView,
                                                         std::int64_t rowViewForRow) override;
    // Typing letters selects no row.
    bool tableViewShouldTypeSelect(TableView&) const { return false; }

    static constexpr double rowHeight = 49.85;

protected:
    void loadView() override;

private:
    // Restyles a built cell's label; a row out of sight has none.
    void restyleRow(std::int64_t row, const std::string& style);
    // The module name of a row and the record of its screen.
    static std::string moduleNameOfRow(std::int64_t row);
};
