#pragma once
// A view-based outline: a table whose rows are the items of a tree that its data source unfolds
// (children of an item, whether it can expand), showing the children of the expanded items below
// them, indented by level, with a disclosure triangle on every expandable row.

#include "platform/appkit/OutlineItem.hpp"
#include "platform/appkit/TableView.hpp"

#include <unordered_map>

class OutlineView;

class OutlineViewDataSource {
public:
    virtual ~OutlineViewDataSource() = default;
    // `item` is none for the root.
    virtual std::int64_t outlineViewNumberOfChildrenOfItem(OutlineView& outlineView,
                                                           const OutlineItem& item) = 0;
    virtual OutlineItem outlineViewChild(OutlineView& outlineView, std::int64_t child,
                                         const OutlineItem& ofItem) = 0;
    virtual bool outlineViewIsItemExpandable(OutlineView& outlineView, const OutlineItem& item) = 0;
    virtual OutlineItem outlineViewObjectValueFor(OutlineView& outlineView, TableColumn* objectValueFor,
                                                  const OutlineItem& byItem);
};

class OutlineViewDelegate {
public:
    virtual ~OutlineViewDelegate() = default;
    virtual TableCellView* outlineView(OutlineView& outlineView, TableColumn* viewFor,
                                       const OutlineItem& item);
    virtual double outlineViewHeightOfRowByItem(OutlineView& outlineView,
                                                const OutlineItem& heightOfRowByItem);
    virtual bool outlineViewIsGroupItem(OutlineView& outlineView, const OutlineItem& isGroupItem);
    // Asked only when a user selects a row.
    virtual bool outlineViewShouldSelectItem(OutlineView& outlineView, const OutlineItem& shouldSelectItem);
    virtual std::unique_ptr<TableRowView> outlineViewRowViewForItem(OutlineView& outlineView,
                                                                    const OutlineItem& rowViewForItem);
    virtual void outlineViewSelectionDidChange(OutlineView& outlineView);
};

class OutlineView : public TableView {
public:
    explicit OutlineView(QWidget* parent = nullptr);
    ~OutlineView() override;

    void setOutlineDataSource(OutlineViewDataSource* dataSource) { outlineDataSource_ = dataSource; }
    void setOutlineDelegate(OutlineViewDelegate* delegate) { outlineDelegate_ = delegate; }
    OutlineViewDataSource* outlineDataSource() const { return outlineDataSource_; }
    OutlineViewDelegate* outlineDelegate() const { return outlineDelegate_; }

    OutlineItem item(std::int64_t atRow) const;
    // -1 when the item is not shown.
    std::int64_t row(const OutlineItem& forItem) const;
    using TableView::row;
    // 0 for top-level rows; -1 for a row or item not shown.
    std::int64_t level(std::int64_t forRow) const;
    std::int64_t levelForItem(const OutlineItem& item) const;
    // None for a top-level item or one that is not shown.
    OutlineItem parent(const OutlineItem& forItem) const;

    bool isExpandable(const OutlineItem& item);
    bool isItemExpanded(const OutlineItem& item) const;
    void expandItem(const OutlineItem& item, bool expandChildren = false);
    void collapseItem(const OutlineItem& item, bool collapseChildren = false);

    // Asks again for the item's row: its cell and whether it can expand.
    void reloadItem(const OutlineItem& item);
    // With reloadChildren, its children are asked for again too (the whole outline for none).
    void reloadItem(const OutlineItem& item, bool reloadChildren);

    double indentationPerLevel() const { return indentation_; }
    void setIndentationPerLevel(double points) { indentation_ = points; }

protected:
    std::int64_t loadRowCount() override;
    double loadRowHeight(std::int64_t row) override;
    TableCellView* loadCell(std::int64_t row) override;
    std::unique_ptr<TableRowView> loadRowView(std::int64_t row) override;
    bool askShouldSelect(std::int64_t row) override;
    void notifySelectionChanged() override;
    void rowDidAppear(std::int64_t row, TableRowView& rowView) override;
    double cellIndent(std::int64_t row) const override;

private:
    struct Node {
        OutlineItem item;
        OutlineItem parent;
        std::int64_t level = 0;
        // -1 until asked.
        signed char expandable = -1;
    };

    void appendChildren(const OutlineItem& parent, std::int64_t level, std::vector<Node>& out);
    bool nodeExpandable(std::size_t row);
    std::int64_t descendantCount(std::size_t row) const;
    void toggle(const OutlineItem& item);
    void invalidateRowMap() { rowMapValid_ = false; }

    OutlineViewDataSource* outlineDataSource_ = nullptr;
    OutlineViewDelegate* outlineDelegate_ = nullptr;
    std::vector<Node> nodes_;
    // Expanded items, held so that their identity cannot be taken by a new object.
    std::unordered_map<const void*, OutlineItem> expanded_;
    mutable std::unordered_map<const void*, std::int64_t> rowOfItem_;
    mutable bool rowMapValid_ = false;
    double indentation_ = 16;
};
