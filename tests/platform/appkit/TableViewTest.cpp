/*
 * Tests a table that asks for its rows through a data source and a delegate and holds cells only
 * for those in sight. Rows plays both parts and counts each request, and the fixture registers the
 * factory that makes new cells. The tests change the row count or height first and then call
 * reloadData(), after which scrolling, clicks and keys are checked against the counters and the
 * live rows.
 */
#include "platform/appkit/TableView.hpp"
#include "platform/appkit/TextField.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <set>

namespace {

class LabelCell : public TableCellView {
public:
    LabelCell() {
        label = new TextField(this);
        label->setGeometry(0, 0, 200, 20);
    }
    TextField* label;
};

// A table of numbered rows that counts what the table asks of it.
struct Rows : TableViewDataSource, TableViewDelegate {
    std::int64_t count = 0;
    double height = 20;
    int cellsMade = 0;
    int cellsAsked = 0;
    int rowViewsMade = 0;
    std::vector<std::int64_t> selectAsked;
    bool allowSelect = true;
    int selectionChanges = 0;

    std::int64_t numberOfRows(TableView&) override { return count; }
    // makeView() may hand back a cell that served another row, so the text is set every time. The
    // cast relies on "cell" being registered with a factory that makes LabelCell objects.
    TableCellView* tableView(TableView& table, TableColumn*, std::int64_t row) override {
        ++cellsAsked;
        auto* cell = static_cast<LabelCell*>(table.makeView("cell", this));
        cell->label->setStringValue("row " + std::to_string(row));
        return cell;
    }
    double tableViewHeightOfRow(TableView&, std::int64_t) override { return height; }
    std::set<std::int64_t> refused;
    bool tableViewShouldSelectRow(TableView&, std::int64_t row) override {
        // The row is noted before the answer is given, so refused rows appear in the list too.
        selectAsked.push_back(row);
        return allowSelect && !refused.contains(row);
    }
    std::unique_ptr<TableRowView> tableViewRowViewForRow(TableView&, std::int64_t) override {
        ++rowViewsMade;
        return std::make_unique<TableRowView>();
    }
    void tableViewSelectionDidChange(TableView&) override { ++selectionChanges; }
};

struct TableFixture : testing::Test {
    // Declared before the table so that it is destroyed after it: the table holds pointers to this
    // object as data source and delegate.
    Rows rows;
    TableView table;
    void SetUp() override {
        table.registerLayout("cell", [this] {
            ++rows.cellsMade;
            return std::make_unique<LabelCell>();
        });
        table.setDataSource(&rows);
        table.setDelegate(&rows);
        table.resize(300, 200);
        table.show();
    }
    std::string shownText(std::int64_t row) {
        auto* cell = dynamic_cast<LabelCell*>(table.view(row));
        return cell ? cell->label->stringValue() : "<none>";
    }
    // Only a press is sent, with no release, so the tests expect the selection to change on the
    // press.
    void click(QWidget* target, QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }
};

} // namespace

TEST_F(TableFixture, OnlyRowsInSightHoldCellsAndCellsAreReused) {
    rows.count = 100000;
    table.reloadData();
    const int page = table.viewport()->height();
    EXPECT_EQ(table.numberOfRows(), 100000);
    // With rows 20 high, a viewport of 200 may hold 11 rows at most: ten whole ones and one more
    // for a row cut by the edge.
    EXPECT_LE(table.liveRowCount(), std::size_t(page / 20 + 1));
    EXPECT_EQ(shownText(0), "row 0");
    const int firstMade = rows.cellsMade;

    for (int i = 1; i <= 50; ++i)
        table.setScrollOffset(i * page);
    EXPECT_LE(table.liveRowCount(), std::size_t(page / 20 + 1));
    EXPECT_EQ(rows.cellsMade, firstMade) << "scrolling reuses the cells that left sight";
    const auto [first, count] = table.rowsInVisibleRect();
    // After 50 pages of 200 the offset is 10000, which makes row 500 the first in sight.
    EXPECT_EQ(first, 50 * page / 20);
    EXPECT_EQ(shownText(first), "row " + std::to_string(first));
    EXPECT_EQ(table.view(0), nullptr);

    // The rows take up 2,000,000 points in all, so this offset lies far past the end and must be
    // held at the last page.
    table.setScrollOffset(1e9);
    EXPECT_EQ(shownText(99999), "row 99999");
    EXPECT_GT(count, 0);
}

TEST_F(TableFixture, NewRowViewForEveryRowThatComesInSight) {
    rows.count = 100;
    table.reloadData();
    const int shown = int(table.liveRowCount());
    EXPECT_EQ(rows.rowViewsMade, shown);
    // A hundred rows are 2000 high, so the offset stops one page short of that. No row of the
    // first page is still in sight, and each row now shown needs a new row view, unlike the cells,
    // which are reused.
    table.setScrollOffset(2000);
    EXPECT_EQ(rows.rowViewsMade, 2 * shown);
}

TEST_F(TableFixture, HeightsPlaceRows) {
    rows.count = 10;
    rows.height = 69;
    table.reloadData();
    EXPECT_EQ(table.rectOfRow(2).y, 138);
    EXPECT_EQ(table.rowAt({5, 69 * 2 + 10}), 2);
    // Ten rows of 69 end at 690, so 691 lies below the last one.
    EXPECT_EQ(table.rowAt({5, 69 * 10 + 1}), -1);
    EXPECT_EQ(table.liveRowCount(), 3u); // 200 points show rows 0, 1 and 2
}

TEST_F(TableFixture, UserClicksAskTheDelegateCodeSelectionsDoNot) {
    rows.count = 20;
    table.reloadData();
    table.selectRowIndexes({3}, false);
    EXPECT_TRUE(rows.selectAsked.empty());
    EXPECT_EQ(table.selectedRow(), 3);
    EXPECT_TRUE(table.rowView(3)->isSelected());

    // A click on a row's label comes up through the row to the table.
    click(static_cast<LabelCell*>(table.view(1))->label, QPoint(5, 5));
    EXPECT_EQ(rows.selectAsked, (std::vector<std::int64_t>{1}));
    EXPECT_EQ(table.selectedRow(), 1);
    EXPECT_FALSE(table.rowView(3)->isSelected());
    EXPECT_TRUE(table.rowView(1)->isSelected());

    rows.allowSelect = false;
    // Row 4 covers 80 to 100, and the press lands at 85. The delegate is asked and refuses, so row
    // 1 stays selected and the count of changes stays at two.
    click(table.viewport(), QPoint(5, 20 * 4 + 5));
    EXPECT_EQ(rows.selectAsked.back(), 4);
    EXPECT_EQ(table.selectedRow(), 1);
    EXPECT_EQ(rows.selectionChanges, 2);
}

TEST_F(TableFixture, RowForViewFindsTheRowOfASubview) {
    rows.count = 5;
    table.reloadData();
    auto* cell = static_cast<LabelCell*>(table.view(2));
    EXPECT_EQ(table.row(cell->label), 2);
    EXPECT_EQ(table.row(cell), 2);
    QWidget stranger;
    EXPECT_EQ(table.row(&stranger), -1);
}

TEST_F(TableFixture, ReloadingRowsAsksOnlyForThoseCells) {
    rows.count = 5;
    table.reloadData();
    rows.cellsAsked = 0;
    // Row 400 does not exist and is skipped, which leaves two cells to ask for.
    table.reloadData({1, 3, 400}, {0});
    EXPECT_EQ(rows.cellsAsked, 2);
    EXPECT_EQ(shownText(3), "row 3");
}

TEST_F(TableFixture, ReloadKeepsTheSelectionWhereRowsRemain) {
    rows.count = 10;
    table.reloadData();
    table.selectRowIndexes({8}, false);
    table.reloadData();
    EXPECT_EQ(table.selectedRow(), 8);
    // Row 8 is gone once only rows 0 to 4 remain, so the selection is dropped and not moved to
    // another row.
    rows.count = 5;
    table.reloadData();
    EXPECT_EQ(table.selectedRow(), -1);
}

TEST_F(TableFixture, UnknownIdentifierMakesNoCell) {
    EXPECT_EQ(table.makeView("nothing", nullptr), nullptr);
    rows.count = 0;
    table.reloadData();
    EXPECT_EQ(table.liveRowCount(), 0u);
}

// The arrow keys step over rows the delegate refuses, in either direction, and stay put where no
// row further on may be chosen.
TEST_F(TableFixture, ArrowKeysStepOverRefusedRows) {
    rows.count = 7;
    rows.refused = {1, 2, 5, 6};
    table.reloadData();
    table.selectRowIndexes({0}, false);
    auto press = [&](Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&table, &event);
        return table.selectedRow();
    };
    struct Step {
        Qt::Key key;
        std::int64_t selected;
    };
    // Down from 0 passes 1 and 2 and lands on 3, then 4; beyond that 5 and 6 are refused, so it
    // stays. Up goes to 3, passes 2 and 1 to reach 0, and stays there.
    const Step steps[] = {{Qt::Key_Down, 3}, {Qt::Key_Down, 4}, {Qt::Key_Down, 4},
                          {Qt::Key_Up, 3},   {Qt::Key_Up, 0},   {Qt::Key_Up, 0}};
    for (const auto& s : steps)
        EXPECT_EQ(press(s.key), s.selected);
}
