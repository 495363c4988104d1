#pragma once
// Presents one category's result tree in a detail outline: the category's top-level items and the
// subset a keyword search leaves, sortable by name, size or date, one filled DetailCellView per
// row, each row drawn by a CustomHighlineRowView, and the URL of a row the user selects handed to
// an optional handler. The nodes are the module table's own, so their ticks show on each reload.
// Main thread only.

#include "app/FolderInfo.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/OutlineView.hpp"
#include "platform/foundation/ByteCountFormatter.hpp"
#include "platform/foundation/DateFormatter.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class DetailDD : public OutlineViewDataSource, public OutlineViewDelegate {
public:
    using SelectDetailEvent = std::function<void(const URL& url)>;

    static inline const std::string cellViewName = "detailCell";

    // Shows no rows until reloadData(files:) or searchFiles(keywords:) runs.
    explicit DetailDD(std::vector<std::shared_ptr<FolderInfo>> files);
    ~DetailDD() override = default;

    std::vector<std::shared_ptr<FolderInfo>> files;
    std::vector<std::shared_ptr<FolderInfo>> filterFiles;
    std::string keywords;
    // Empty when absent.
    SelectDetailEvent selectDetailEvent;

    // "ascending" puts the smaller key first; any other direction the larger. Keys: "name" (byte
    // order, case-sensitive), "size", "date"; any other key changes nothing. Reorders the shown
    // top level only and does not reload the outline.
    virtual void sort(const std::string& sortDirection, const std::string& sortby);
    // The last order asked for (direction, key), which a new search keeps.
    std::optional<std::pair<std::string, std::string>> sortedBy;
    // Shows the top-level items whose name contains the text, ignoring case; all for "".
    virtual void searchFiles(const std::string& keywords);
    // Takes a new list and applies the last search to it.
    virtual void reloadData(const std::vector<std::shared_ptr<FolderInfo>>& files);

    std::int64_t outlineViewNumberOfChildrenOfItem(OutlineView& outlineView,
                                                   const OutlineItem& item) override;
    OutlineItem outlineViewChild(OutlineView& outlineView, std::int64_t child,
                                 const OutlineItem& ofItem) override;
    bool outlineViewIsItemExpandable(OutlineView& outlineView, const OutlineItem& item) override;
    OutlineItem outlineViewObjectValueFor(OutlineView& outlineView, TableColumn* objectValueFor,
                                          const OutlineItem& byItem) override;

    double outlineViewHeightOfRowByItem(OutlineView& outlineView,
                                        const OutlineItem& heightOfRowByItem) override;
    TableCellView* outlineView(OutlineView& outlineView, TableColumn* viewFor,
                               const OutlineItem& item) override;
    bool outlineViewIsGroupItem(OutlineView& outlineView, const OutlineItem& isGroupItem) override;
    bool outlineViewShouldSelectItem(OutlineView& outlineView, const OutlineItem& shouldSelectItem) override;
    std::unique_ptr<TableRowView> outlineViewRowViewForItem(OutlineView& outlineView,
                                                            const OutlineItem& rowViewForItem) override;

    // The first 40 UTF-16 units of a text and "..." when it is longer; the whole text otherwise.
    // A character that does not fit whole is left out rather than cut in half.
    static std::string shortened(const std::string& text);
    // The same at another length.
    static std::string shortened(const std::string& text, std::size_t units);

protected:
    // The identifier of the cells the rows are made from; an outline of another kind of cell
    // names its own.
    std::string cellIdentifier = cellViewName;
    ByteCountFormatter bytesFormatter = UIUtil::byteCountFormatter();
    DateFormatter dateFormatter;
};
