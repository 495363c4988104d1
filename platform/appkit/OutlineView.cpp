/*
 * Flattens a tree into the rows of a table. appendChildren walks the data source depth first and
 * writes one node per visible item, so an item's shown descendants directly follow it with higher
 * levels. Expanding, collapsing and reloading splice that list, mark the item-to-row map stale and
 * only then tell the table which rows changed. The set of expanded items is kept apart from the
 * rows, and the table's load hooks turn a row number into an item for the delegate.
 */
#include "platform/appkit/OutlineView.hpp"

#include "platform/appkit/Drawing.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

OutlineItem OutlineViewDataSource::outlineViewObjectValueFor(OutlineView&, TableColumn*,
                                                             const OutlineItem& byItem) {
    return byItem;
}

TableCellView* OutlineViewDelegate::outlineView(OutlineView&, TableColumn*, const OutlineItem&) {
    return nullptr;
}
// Without an override, rows share the table's uniform height.
double OutlineViewDelegate::outlineViewHeightOfRowByItem(OutlineView& outlineView, const OutlineItem&) {
    return outlineView.rowHeight();
}
bool OutlineViewDelegate::outlineViewIsGroupItem(OutlineView&, const OutlineItem&) {
    return false;
}
bool OutlineViewDelegate::outlineViewShouldSelectItem(OutlineView&, const OutlineItem&) {
    return true;
}
std::unique_ptr<TableRowView> OutlineViewDelegate::outlineViewRowViewForItem(OutlineView&,
                                                                             const OutlineItem&) {
    return nullptr;
}
void OutlineViewDelegate::outlineViewSelectionDidChange(OutlineView&) {}

namespace {

// Width set aside on every row, expandable or not, so that cells of one level line up.
constexpr double disclosureWidth = 16;

// The triangle that expands and collapses a row; a click on it does not select the row.
class DisclosureTriangle : public View {
public:
    DisclosureTriangle(QWidget* parent, bool expanded, std::function<void()> toggle)
        : View(parent), expanded_(expanded), toggle_(std::move(toggle)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void draw(const Rect&) override {
        QPainter* painter = Drawing::current();
        if (!painter) return;
        painter->setRenderHint(QPainter::Antialiasing);
        const QPointF c(width() / 2.0, height() / 2.0);
        QPainterPath path;
        // Points down when expanded: in a view 16 wide and 20 high the centre is (8, 10) and the
        // corners are (4, 8), (12, 8) and (8, 13). Collapsed, it points right.
        if (expanded_) {
            path.moveTo(c.x() - 4, c.y() - 2);
            path.lineTo(c.x() + 4, c.y() - 2);
            path.lineTo(c.x(), c.y() + 3);
        } else {
            path.moveTo(c.x() - 2, c.y() - 4);
            path.lineTo(c.x() + 3, c.y());
            path.lineTo(c.x() - 2, c.y() + 4);
        }
        path.closeSubpath();
        painter->fillPath(path, QColor(110, 110, 115));
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Accepting the press, whichever button it is, stops it from reaching the row underneath.
        event->accept();
        if (event->button() == Qt::LeftButton && toggle_) {
            // Toggling can replace rows and destroy this triangle, so a copy is called and no
            // member is touched afterwards.
            auto toggle = toggle_;
            toggle();
        }
    }

private:
    bool expanded_;
    std::function<void()> toggle_;
};

} // namespace

OutlineView::OutlineView(QWidget* parent) : TableView(parent) {}

OutlineView::~OutlineView() = default;

// Adds the children of parent at the given level, each followed by its own subtree if expanded.
// With A expanded over A1 and A2, and B after it, the list is A 0, A1 1, A2 1, B 0. An expanded
// item must not occur among its own descendants, or the recursion would not end.
void OutlineView::appendChildren(const OutlineItem& parent, std::int64_t level, std::vector<Node>& out) {
    if (!outlineDataSource_) return;
    // A zero or negative count adds nothing, as the loop never starts.
    const std::int64_t count = outlineDataSource_->outlineViewNumberOfChildrenOfItem(*this, parent);
    // Reserving for nested lists would move the whole list for every expanded item.
    if (out.empty()) out.reserve(std::size_t(std::max<std::int64_t>(0, count)));
    for (std::int64_t i = 0; i < count; ++i) {
        out.push_back(Node{outlineDataSource_->outlineViewChild(*this, i, parent), parent, level, -1});
        // With nothing expanded there is no subtree to follow, so the data source is not asked;
        // expandable stays -1 until nodeExpandable needs it.
        if (expanded_.empty()) continue;
        // A copy, because the recursive call grows the list and may move its elements.
        const OutlineItem child = out.back().item;
        if (child && expanded_.contains(child.identity())) {
            if (outlineDataSource_->outlineViewIsItemExpandable(*this, child)) {
                // Set before the recursion, after which the last element is a different node.
                out.back().expandable = 1;
                appendChildren(child, level + 1, out);
            } else {
                out.back().expandable = 0;
                // An item that can no longer expand also loses its remembered expansion.
                expanded_.erase(child.identity());
            }
        }
    }
}

std::int64_t OutlineView::loadRowCount() {
    // Built aside, so that questions the data source puts to the outline meanwhile are answered
    // from the old, complete rows.
    std::vector<Node> nodes;
    appendChildren(OutlineItem(), 0, nodes);
    // Expansion is remembered for the items still in the tree.
    if (!expanded_.empty()) {
        // Only items that have a row are kept: one expanded beneath a collapsed parent has none,
        // so a reload forgets its expansion.
        std::unordered_map<const void*, OutlineItem> kept;
        for (const Node& n : nodes) {
            if (auto it = expanded_.find(n.item.identity()); n.item && it != expanded_.end())
                kept.emplace(*it);
        }
        expanded_ = std::move(kept);
    }
    nodes_ = std::move(nodes);
    // The map holds indexes into the old list, so it must go stale whenever nodes_ changes.
    invalidateRowMap();
    return std::int64_t(nodes_.size());
}

double OutlineView::loadRowHeight(std::int64_t row) {
    if (!outlineDelegate_ || row < 0 || row >= std::int64_t(nodes_.size())) return rowHeight();
    return outlineDelegate_->outlineViewHeightOfRowByItem(*this, nodes_[std::size_t(row)].item);
}

TableCellView* OutlineView::loadCell(std::int64_t row) {
    if (!outlineDelegate_ || row < 0 || row >= std::int64_t(nodes_.size())) return nullptr;
    return outlineDelegate_->outlineView(*this, tableColumn(), nodes_[std::size_t(row)].item);
}

std::unique_ptr<TableRowView> OutlineView::loadRowView(std::int64_t row) {
    if (!outlineDelegate_ || row < 0 || row >= std::int64_t(nodes_.size())) return nullptr;
    const OutlineItem& item = nodes_[std::size_t(row)].item;
    auto view = outlineDelegate_->outlineViewRowViewForItem(*this, item);
    // The group style is applied only to a row view the delegate made; a null one is passed on as
    // it is.
    if (view) view->setGroupRowStyle(outlineDelegate_->outlineViewIsGroupItem(*this, item));
    return view;
}

bool OutlineView::askShouldSelect(std::int64_t row) {
    if (row < 0 || row >= std::int64_t(nodes_.size())) return false;
    // Without a delegate, every existing row may be selected.
    return !outlineDelegate_ ||
           outlineDelegate_->outlineViewShouldSelectItem(*this, nodes_[std::size_t(row)].item);
}

void OutlineView::notifySelectionChanged() {
    if (outlineDelegate_) outlineDelegate_->outlineViewSelectionDidChange(*this);
}

// Asks the data source once and caches the answer in the node: -1 unknown, 0 no, 1 yes. The node
// is held by reference during the call, so the data source must not change the rows while
// answering.
bool OutlineView::nodeExpandable(std::size_t row) {
    Node& node = nodes_[row];
    if (node.expandable < 0)
        node.expandable =
            outlineDataSource_ && outlineDataSource_->outlineViewIsItemExpandable(*this, node.item) ? 1 : 0;
    return node.expandable == 1;
}

void OutlineView::rowDidAppear(std::int64_t row, TableRowView& rowView) {
    if (row < 0 || row >= std::int64_t(nodes_.size())) return;
    if (!nodeExpandable(std::size_t(row))) return;
    const Node& node = nodes_[std::size_t(row)];
    // The closure outlives this call and nodes_ may change, so it holds the item itself and not a
    // row number.
    OutlineItem item = node.item;
    auto* triangle = new DisclosureTriangle(&rowView, isItemExpanded(item), [this, item] { toggle(item); });
    // At level 2 with an indentation of 16, the triangle starts at x = 32.
    triangle->setGeometry(int(std::lround(node.level * indentation_)), 0, int(disclosureWidth),
                          rowView.height());
    triangle->show();
}

double OutlineView::cellIndent(std::int64_t row) const {
    if (row < 0 || row >= std::int64_t(nodes_.size())) return 0;
    // Level 2 with an indentation of 16 gives 2 * 16 + 16 = 48, just right of the triangle.
    return nodes_[std::size_t(row)].level * indentation_ + disclosureWidth;
}

OutlineItem OutlineView::item(std::int64_t atRow) const {
    if (atRow < 0 || atRow >= std::int64_t(nodes_.size())) return {};
    return nodes_[std::size_t(atRow)].item;
}

std::int64_t OutlineView::row(const OutlineItem& forItem) const {
    if (!forItem) return -1;
    // The map is rebuilt on the first look-up after a change, not on each change. Since emplace
    // keeps an existing entry, an item shown twice answers with its first row.
    if (!rowMapValid_) {
        rowOfItem_.clear();
        rowOfItem_.reserve(nodes_.size());
        for (std::size_t i = 0; i < nodes_.size(); ++i)
            rowOfItem_.emplace(nodes_[i].item.identity(), std::int64_t(i));
        rowMapValid_ = true;
    }
    auto it = rowOfItem_.find(forItem.identity());
    return it == rowOfItem_.end() ? -1 : it->second;
}

std::int64_t OutlineView::level(std::int64_t forRow) const {
    if (forRow < 0 || forRow >= std::int64_t(nodes_.size())) return -1;
    return nodes_[std::size_t(forRow)].level;
}

std::int64_t OutlineView::levelForItem(const OutlineItem& item) const {
    // An item not shown has row -1, which level turns into -1 as well.
    return level(row(item));
}

OutlineItem OutlineView::parent(const OutlineItem& forItem) const {
    const std::int64_t r = row(forItem);
    return r < 0 ? OutlineItem() : nodes_[std::size_t(r)].parent;
}

bool OutlineView::isExpandable(const OutlineItem& item) {
    const std::int64_t r = row(item);
    // A shown item uses the answer cached in its node; for a hidden one the data source is asked
    // each time.
    if (r >= 0) return nodeExpandable(std::size_t(r));
    return item && outlineDataSource_ && outlineDataSource_->outlineViewIsItemExpandable(*this, item);
}

bool OutlineView::isItemExpanded(const OutlineItem& item) const {
    return item && expanded_.contains(item.identity());
}

// Counts the following rows until the level falls back to the row's own. With levels 0, 1, 2, 1,
// 0, row 0 has 3 descendants and row 1 has 1.
std::int64_t OutlineView::descendantCount(std::size_t row) const {
    const std::int64_t level = nodes_[row].level;
    std::size_t end = row + 1;
    while (end < nodes_.size() && nodes_[end].level > level)
        ++end;
    return std::int64_t(end - row - 1);
}

void OutlineView::expandItem(const OutlineItem& item, bool expandChildren) {
    const std::int64_t r = row(item);
    // Does nothing for an item without a row, so a hidden item's parents must be expanded first.
    if (r < 0 || !nodeExpandable(std::size_t(r))) return;
    if (!isItemExpanded(item)) {
        expanded_.emplace(item.identity(), item);
        std::vector<Node> children;
        // Descendants still remembered as expanded unfold again with their parent.
        appendChildren(item, nodes_[std::size_t(r)].level + 1, children);
        const auto inserted = std::int64_t(children.size());
        nodes_.insert(nodes_.begin() + r + 1, std::make_move_iterator(children.begin()),
                      std::make_move_iterator(children.end()));
        invalidateRowMap();
        // Comes after the list and map are up to date, as the table's hooks read them. Expanding
        // row 2 with three new rows reports (3, 0, 3).
        rowsReplaced(r + 1, 0, inserted);
    }
    if (expandChildren) {
        // The direct children are gathered first, because each recursive expansion inserts rows
        // and shifts the indexes behind it.
        std::vector<OutlineItem> children;
        const std::int64_t count = descendantCount(std::size_t(r));
        for (std::int64_t i = 1; i <= count; ++i) {
            if (nodes_[std::size_t(r + i)].level == nodes_[std::size_t(r)].level + 1)
                children.push_back(nodes_[std::size_t(r + i)].item);
        }
        for (const auto& child : children)
            expandItem(child, true);
    }
}

void OutlineView::collapseItem(const OutlineItem& item, bool collapseChildren) {
    const std::int64_t r = row(item);
    if (r < 0) return;
    const std::int64_t count = descendantCount(std::size_t(r));
    // Forgets the expansion of the shown descendants; otherwise it is kept and comes back when the
    // item is expanded again.
    if (collapseChildren) {
        for (std::int64_t i = 1; i <= count; ++i)
            expanded_.erase(nodes_[std::size_t(r + i)].item.identity());
    }
    if (!isItemExpanded(item)) return;
    expanded_.erase(item.identity());
    // For row 1 with 3 descendants this removes rows 2 to 4, reported below as (2, 3, 0).
    nodes_.erase(nodes_.begin() + r + 1, nodes_.begin() + r + 1 + count);
    invalidateRowMap();
    rowsReplaced(r + 1, count, 0);
}

void OutlineView::toggle(const OutlineItem& item) {
    if (isItemExpanded(item))
        collapseItem(item);
    else
        expandItem(item);
}

void OutlineView::reloadItem(const OutlineItem& item) {
    reloadItem(item, false);
}

void OutlineView::reloadItem(const OutlineItem& item, bool reloadChildren) {
    // No item stands for the root, which has no row of its own to reload.
    if (!item) {
        if (reloadChildren) reloadData();
        return;
    }
    const std::int64_t r = row(item);
    if (r < 0) return;
    Node& node = nodes_[std::size_t(r)];
    // Drops the cached answer, so that nodeExpandable asks the data source again.
    node.expandable = -1;
    if (!reloadChildren || !isItemExpanded(item)) {
        // An expanded item that can no longer expand is collapsed, which takes its child rows
        // away.
        if (!nodeExpandable(std::size_t(r)) && isItemExpanded(item)) {
            collapseItem(item);
            return;
        }
        // The disclosure triangle follows the answer too, so the row is made again.
        reloadRow(r);
        return;
    }
    // Counted before the list is changed, since it tells how many old rows to remove.
    const std::int64_t removed = descendantCount(std::size_t(r));
    std::vector<Node> children;
    // When the item can no longer expand, children stays empty and the old rows are only removed.
    if (nodeExpandable(std::size_t(r)))
        appendChildren(item, node.level + 1, children);
    else
        expanded_.erase(item.identity());
    const auto inserted = std::int64_t(children.size());
    nodes_.erase(nodes_.begin() + r + 1, nodes_.begin() + r + 1 + removed);
    nodes_.insert(nodes_.begin() + r + 1, std::make_move_iterator(children.begin()),
                  std::make_move_iterator(children.end()));
    invalidateRowMap();
    // One report covers both steps: 4 old rows giving way to 2 new ones below row 5 is (6, 4, 2).
    rowsReplaced(r + 1, removed, inserted);
}
