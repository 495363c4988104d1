#pragma once
// The upper half of "Shredder Detail": the list of what the user has chosen to shred, with Add
// Files, which opens the open panel as a sheet and hands each chosen item to the list, and
// Deselect, which takes the current row off it. Picked items are tested against the home folder
// and folders are walked off the main queue; the Shred button waits until they are in.

#include "app/Controller/Right/Top/RightTopViewController.hpp"
#include "app/Shredder/ShredService.hpp"
#include "platform/appkit/TableView.hpp"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Button;
class ProgressIndicator;
class ShredderBottomDetailController;

class ShredderTopDetailController : public RightTopViewController,
                                    public TableViewDataSource,
                                    public TableViewDelegate {
public:
    ShredderTopDetailController();
    ~ShredderTopDetailController() override;

    QPointer<TableView> shredTableView;
    QPointer<ProgressIndicator> reloadLogo;
    QPointer<Button> addFileBtn;
    QPointer<Button> deselectBtn;
    // The row Deselect takes off the list: the row last approved for selection, or 0 when the
    // page itself selected the first row.
    std::int64_t removeIndex = 0;
    const std::string cellViewName = "detailCell";

    void viewDidLoad() override;
    void viewWillAppear() override;
    virtual void addFileAction(Button& sender);
    virtual void deselectFileAction(Button& sender);
    // Hands the items an open panel answered with to the list, in order.
    void addPicked(const std::vector<std::string>& urls);

    std::int64_t numberOfRows(TableView& in) override;
    double tableViewHeightOfRow(TableView& tableView, std::int64_t heightOfRow) override;
    TableCellView* tableView(TableView& tableView, TableColumn* viewFor, std::int64_t row) override;
    bool tableViewShouldSelectRow(TableView& tableView, std::int64_t shouldSelectRow) override;
    std::unique_ptr<TableRowView> tableViewRowViewForRow(TableView& tableView,
                                                         std::int64_t rowViewForRow) override;

    // The action bar beneath, found through the frame; none outside it.
    ShredderBottomDetailController* bottomBar() const;

protected:
    void loadView() override;

private:
    void busyStep();
    void itemStep(const std::string& url, const std::optional<ShredService::FolderListing>& listing);
    void homeFolderStep();
    void closingStep();
    void ready();
    void updateBar();

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
