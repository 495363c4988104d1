/*
 * Drives an outline view over a small in-memory tree and checks the flat list of rows it makes
 * from it. The tree acts as both data source and delegate: the view asks it for children,
 * expandability and cells, and it records cell and selection requests so tests can see what was
 * asked. Changes to the nodes show up only after a reload. The fixture loads three collapsed
 * roots, so row numbers in each test start from a, b, c.
 */
#include "platform/appkit/OutlineView.hpp"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

struct Node {
    std::string name;
    std::vector<std::shared_ptr<Node>> children;
};

std::shared_ptr<Node> node(std::string name, std::vector<std::shared_ptr<Node>> children = {}) {
    return std::make_shared<Node>(Node{std::move(name), std::move(children)});
}

class NameCell : public TableCellView {
public:
    std::string name;
};

// Items wrap shared Node pointers. An item holding another type reads back as null, which the
// count and expandability methods tolerate; the cell and selection methods dereference it, so they
// need real nodes.
struct Tree : OutlineViewDataSource, OutlineViewDelegate {
    std::vector<std::shared_ptr<Node>> roots;
    int cellsAsked = 0;
    std::vector<std::string> selectAsked;

    std::int64_t outlineViewNumberOfChildrenOfItem(OutlineView&, const OutlineItem& item) override {
        // The none item stands for the invisible parent of the top level, so its children are the
        // roots.
        if (item.isNone()) return std::int64_t(roots.size());
        auto n = item.as<Node>();
        return n ? std::int64_t(n->children.size()) : 0;
    }
    OutlineItem outlineViewChild(OutlineView&, std::int64_t child, const OutlineItem& ofItem) override {
        auto n = ofItem.as<Node>();
        return OutlineItem::of(n ? n->children[std::size_t(child)] : roots[std::size_t(child)]);
    }
    bool outlineViewIsItemExpandable(OutlineView&, const OutlineItem& item) override {
        auto n = item.as<Node>();
        return n && !n->children.empty();
    }
    TableCellView* outlineView(OutlineView& outline, TableColumn*, const OutlineItem& item) override {
        ++cellsAsked;
        // The static cast holds only while the layout registered as "name" builds a NameCell, as
        // SetUp does.
        auto* cell = static_cast<NameCell*>(outline.makeView("name", this));
        cell->name = item.as<Node>()->name;
        return cell;
    }
    bool outlineViewShouldSelectItem(OutlineView&, const OutlineItem& item) override {
        selectAsked.push_back(item.as<Node>()->name);
        return true;
    }
};

struct OutlineFixture : testing::Test {
    // Declared before the outline so that it is destroyed after it; the outline is given raw
    // pointers to this tree.
    Tree tree;
    OutlineView outline;
    void SetUp() override {
        tree.roots = {node("a", {node("a1"), node("a2", {node("a2x")})}), node("b"), node("c", {node("c1")})};
        // The layout has to be registered before rows are loaded, because the delegate makes its
        // cells from it.
        outline.registerLayout("name", [] { return std::make_unique<NameCell>(); });
        outline.setOutlineDataSource(&tree);
        outline.setOutlineDelegate(&tree);
        outline.resize(300, 400);
        outline.show();
        outline.reloadData();
    }
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        for (std::int64_t r = 0; r < outline.numberOfRows(); ++r)
            out.push_back(outline.item(r).as<Node>()->name);
        return out;
    }
    std::string cellName(std::int64_t row) {
        auto* c = dynamic_cast<NameCell*>(outline.view(row));
        return c ? c->name : "<none>";
    }
};

} // namespace

TEST_F(OutlineFixture, ExpandingShowsChildrenIndentedBelowTheirParent) {
    EXPECT_EQ(shown(), (std::vector<std::string>{"a", "b", "c"}));
    outline.expandItem(outline.item(0));
    EXPECT_EQ(shown(), (std::vector<std::string>{"a", "a1", "a2", "b", "c"}));
    outline.expandItem(outline.item(2));
    EXPECT_EQ(shown(), (std::vector<std::string>{"a", "a1", "a2", "a2x", "b", "c"}));
    // Levels count from 0 at the roots: a is 0, a2 is 1, a2x is 2.
    EXPECT_EQ(outline.level(3), 2);
    EXPECT_EQ(outline.parent(outline.item(3)).as<Node>()->name, "a2");
    EXPECT_TRUE(outline.parent(outline.item(0)).isNone());
    EXPECT_EQ(outline.row(outline.item(4)), 4);
    EXPECT_EQ(cellName(3), "a2x");
    EXPECT_GT(outline.view(3)->x(), outline.view(0)->x());

    outline.collapseItem(outline.item(0));
    EXPECT_EQ(shown(), (std::vector<std::string>{"a", "b", "c"}));
    // Expansion below a collapsed item is remembered.
    outline.expandItem(outline.item(0));
    // a2 is still expanded, so a2x returns as well: three roots plus a1, a2 and a2x make 6 rows.
    EXPECT_EQ(shown().size(), 6u);
}

TEST_F(OutlineFixture, SelectionFollowsItsRowWhenRowsAreInsertedAbove) {
    outline.selectRowIndexes({2}, false); // "c"
    outline.expandItem(outline.item(0));
    // Two rows open above it, so c moves from row 2 to row 4 and the selection has to move along.
    EXPECT_EQ(outline.item(outline.selectedRow()).as<Node>()->name, "c");
    outline.collapseItem(outline.item(0));
    EXPECT_EQ(outline.selectedRow(), 2);
}

TEST_F(OutlineFixture, NotExpandableItemsDoNotExpand) {
    outline.expandItem(outline.item(1)); // "b" has no children
    EXPECT_EQ(shown().size(), 3u);
    EXPECT_FALSE(outline.isItemExpanded(outline.item(1)));
}

TEST_F(OutlineFixture, ReloadItemAsksAgainForItsRowOrItsChildren) {
    outline.expandItem(outline.item(0));
    // Loading and expanding have already asked for cells; from zero, the count shows that
    // reloading a1 asks for exactly one.
    tree.cellsAsked = 0;
    outline.reloadItem(outline.item(1));
    EXPECT_EQ(tree.cellsAsked, 1);

    tree.roots[0]->children.push_back(node("a3"));
    // The node now has three children, but a plain reload keeps the two already known, leaving 5
    // rows.
    outline.reloadItem(outline.item(0));
    EXPECT_EQ(shown().size(), 5u) << "without its children the new child is not asked for";
    outline.reloadItem(outline.item(0), true);
    EXPECT_EQ(shown(), (std::vector<std::string>{"a", "a1", "a2", "a3", "b", "c"}));

    tree.roots[0]->children.clear();
    outline.reloadItem(outline.item(0), true);
    EXPECT_EQ(shown(), (std::vector<std::string>{"a", "b", "c"}));
    // Left without children, the item is no longer expandable and loses its expanded state too.
    EXPECT_FALSE(outline.isItemExpanded(outline.item(0)));
}

TEST_F(OutlineFixture, DisclosureClickTogglesWithoutSelecting) {
    TableRowView* row = outline.rowView(0);
    ASSERT_NE(row, nullptr);
    // Four pixels from the left edge lies the disclosure control; the checks below make sure the
    // hit is a child widget other than the cell.
    QWidget* triangle = row->childAt(4, int(row->height() / 2));
    ASSERT_NE(triangle, nullptr);
    ASSERT_NE(triangle, outline.view(0));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), triangle->mapToGlobal(QPointF(4, 4)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(triangle, &press);
    EXPECT_EQ(shown().size(), 5u);
    EXPECT_TRUE(tree.selectAsked.empty());
    EXPECT_EQ(outline.selectedRow(), -1);

    // A user selection does ask the delegate, which shows the empty list above was no accident.
    // Row 1 is a1 because the click expanded a.
    outline.userSelectRow(1);
    EXPECT_EQ(tree.selectAsked, (std::vector<std::string>{"a1"}));
}

TEST_F(OutlineFixture, ItemsOfOtherTypesAreNotNodes) {
    auto other = OutlineItem::of(std::make_shared<int>(3));
    EXPECT_EQ(other.as<Node>(), nullptr);
    EXPECT_EQ(*other.as<int>(), 3);
    EXPECT_EQ(outline.row(other), -1);
    EXPECT_FALSE(outline.isExpandable(other));
    EXPECT_FALSE(OutlineItem() == other);
}
