#pragma once
// The "Other Kind" pane of "Duplicate Detail": the duplicate groups of the kind chosen last, in a
// table of their own (cate, a copy of the module's groups of that kind), the selected group's
// copies in an outline with a search over their names, and a preview of the chosen copy. Ticks,
// sorts and select-alls change the module table, where a group is addressed by its `finder` and
// a copy by its `findex`, never by a row of this pane.

#include "app/Category.hpp"
#include "app/Controller/Right/Top/RightTopViewController.hpp"
#include "app/FolderInfo.hpp"
#include "platform/appkit/TableView.hpp"
#include "platform/foundation/ByteCountFormatter.hpp"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Box;
class Button;
class DetailDD;
class DuplicateBottomDetailController;
class ImageView;
class OutlineView;
class PopUpButton;
class SearchField;
class URL;

class DuplicateTopKindController : public RightTopViewController,
                                   public TableViewDataSource,
                                   public TableViewDelegate {
public:
    DuplicateTopKindController();
    ~DuplicateTopKindController() override;

    QPointer<TableView> categoryView;
    QPointer<OutlineView> detailView;
    QPointer<ImageView> showImageView;
    QPointer<Button> selectCategoryBtn;
    QPointer<Button> selectDetailBtn;
    QPointer<Box> leftTopLeftHorizontalLine;
    QPointer<Box> leftTopRightHorizontalLine;
    QPointer<Box> leftTopTopHorizontalLine;
    QPointer<Box> rightTopTopHorizontalLine;
    QPointer<Box> rightTopRighthorizontalLine;
    QPointer<Box> rightMiddleTopHorizontalLine;
    QPointer<Box> rightMiddleRighthorizontalLine;
    QPointer<PopUpButton> sortBtn;
    QPointer<SearchField> searchField;
    std::unique_ptr<DetailDD> detailDD;
    std::int64_t categoryRow = 0;
    std::optional<std::vector<Category>> cate;
    const std::string cellViewName = "duplicateCell";
    ByteCountFormatter byteForrmat;

    // The longest side of a preview, in pixels.
    static constexpr int previewSide = 480;

    void viewDidLoad() override;
    void viewWillAppear() override;

    // The groups of the kind chosen last, from the module table.
    virtual void reloadCateData();
    // categoryRow back in range, the table reloaded with it selected, the outline rebuilt.
    virtual void reloadData();
    virtual void reloadCategory();
    virtual void selectCategoryRow(std::int64_t row);
    virtual void reloadDetail();
    // Decodes the preview off the main thread; the last file asked for is the one shown.
    virtual void reloadShowImageView(const URL& url);
    virtual void selectFiles(View& sender);
    virtual DuplicateBottomDetailController* getDuplicateBottomDetailController();
    virtual void categoryUpdateStatus(Button& sender);
    virtual void detailUpdateStatus(Button& sender);
    virtual void sort(View& sender);
    virtual void selectAllCategoryAction(Button& sender);
    virtual void selectAllDetailAction(Button& sender);
    void setHorizontal(Box& box);
    void setVeritical(Box& box);

    // Whether a preview is being decoded (tests wait for it).
    bool previewPending() const { return previewPending_; }

    std::int64_t numberOfRows(TableView& in) override;
    double tableViewHeightOfRow(TableView& tableView, std::int64_t heightOfRow) override;
    TableCellView* tableView(TableView& tableView, TableColumn* viewFor, std::int64_t row) override;
    bool tableViewShouldSelectRow(TableView& tableView, std::int64_t shouldSelectRow) override;
    std::unique_ptr<TableRowView> tableViewRowViewForRow(TableView& tableView,
                                                         std::int64_t rowViewForRow) override;

    // The placeholder tests of the group, the copy and the list.
    static bool isPlaceholder(const Category& group);
    static bool isPlaceholder(const FolderInfo& row);
    static bool isPlaceholderList(const std::vector<Category>& groups);
    // Reorders groups by "name" (title, byte order) or "size"; "ascending" puts the smaller first,
    // any other direction the larger; any other key leaves the order.
    static void childSort(std::vector<Category>& groups, const std::string& sortDirection,
                          const std::string& sortby);

protected:
    void loadView() override;

private:
    void refreshTotals();
    // Each listed group's mark as the module table holds it now, in the list's own order.
    void takeStatesFromModule();
    // The module's group whose copies the outline shows, by its finder; none for the placeholder.
    std::optional<std::int64_t> shownFinder() const;

    // The group the outline shows, kept across re-reads that change the order of cate.
    std::optional<std::int64_t> outlineFinder_;
    std::uint64_t previewGeneration_ = 0;
    bool previewPending_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
