#pragma once
// A view-based table: a data source gives the number of rows, a delegate the cell view, height,
// row view and selectability of each row. Only the rows in sight hold live row views and cells;
// cells leaving sight go back to a pool by identifier and come back through makeView(), so a list
// of any length costs what one screenful costs.

#include "platform/appkit/Color.hpp"
#include "platform/appkit/Geometry.hpp"
#include "platform/appkit/TableCellView.hpp"
#include "platform/appkit/TableRowView.hpp"

#include <QAbstractScrollArea>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class TableView;

using IndexSet = std::set<std::int64_t>;

class TableColumn {
public:
    explicit TableColumn(std::string identifier) : identifier_(std::move(identifier)) {}
    const std::string& identifier() const { return identifier_; }

private:
    std::string identifier_;
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual std::int64_t numberOfRows(TableView& in) = 0;
};

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    // The cell for a row, from tableView.makeView(); nullptr leaves the row empty.
    virtual TableCellView* tableView(TableView& tableView, TableColumn* viewFor, std::int64_t row);
    virtual double tableViewHeightOfRow(TableView& tableView, std::int64_t heightOfRow);
    // Asked only when a user selects a row, never for selections made in code.
    virtual bool tableViewShouldSelectRow(TableView& tableView, std::int64_t shouldSelectRow);
    // A new row view for a row, or nullptr for the table's plain one.
    virtual std::unique_ptr<TableRowView> tableViewRowViewForRow(TableView& tableView,
                                                                 std::int64_t rowViewForRow);
    virtual void tableViewSelectionDidChange(TableView& tableView);
};

class TableView : public QAbstractScrollArea {
public:
    // Builds a cell from its layout, with its outlets connected.
    using CellLayout = std::function<std::unique_ptr<TableCellView>()>;

    explicit TableView(QWidget* parent = nullptr);
    ~TableView() override;

    // Neither is owned.
    void setDataSource(TableViewDataSource* dataSource) { dataSource_ = dataSource; }
    void setDelegate(TableViewDelegate* delegate) { delegate_ = delegate; }
    TableViewDataSource* dataSource() const { return dataSource_; }
    TableViewDelegate* delegate() const { return delegate_; }

    // The layout of the cells made under an identifier, as an interface file provides them.
    void registerLayout(const std::string& identifier, CellLayout layout);
    // A cell under the identifier: one that went out of sight, else a new one from its layout;
    // nullptr for an unknown identifier. The table owns it. The owner is not looked at.
    TableCellView* makeView(const std::string& identifier, const void* owner);

    // Asks everything again: the number of rows, their heights and the cells in sight. The
    // selection is kept where its rows still exist.
    void reloadData();
    // Asks again for the cells of the given rows that are in sight.
    void reloadData(const IndexSet& forRowIndexes, const IndexSet& columnIndexes);

    std::int64_t numberOfRows() const { return std::int64_t(heights_.size()); }
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height) { rowHeight_ = height; }
    TableColumn* tableColumn() const { return column_.get(); }

    std::int64_t selectedRow() const { return selection_.empty() ? -1 : *selection_.begin(); }
    const IndexSet& selectedRowIndexes() const { return selection_; }
    // Selects in code: the delegate is not asked.
    void selectRowIndexes(const IndexSet& indexes, bool byExtendingSelection);
    void deselectAll();

    // The row whose row view holds the view (a cell or one of its subviews), or -1.
    std::int64_t row(const QWidget* forView) const;
    std::int64_t rowAt(Point point) const;
    Rect rectOfRow(std::int64_t row) const;
    // The live row view or cell of a row in sight; nullptr when the row is not in sight.
    TableRowView* rowView(std::int64_t atRow) const;
    TableCellView* view(std::int64_t atRow) const;
    // Rows in sight, as first row and count.
    std::pair<std::int64_t, std::int64_t> rowsInVisibleRect() const;
    std::size_t liveRowCount() const { return live_.size(); }

    void scrollRowToVisible(std::int64_t row);
    double scrollOffset() const;
    void setScrollOffset(double y);

    Color backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const Color& color);

    // What a user's click on a row does: asks the delegate, then selects.
    void userSelectRow(std::int64_t row);

protected:
    // Where the rows come from; the outline answers these from its own tree.
    virtual std::int64_t loadRowCount();
    virtual double loadRowHeight(std::int64_t row);
    virtual TableCellView* loadCell(std::int64_t row);
    virtual std::unique_ptr<TableRowView> loadRowView(std::int64_t row);
    virtual bool askShouldSelect(std::int64_t row);
    virtual void notifySelectionChanged();
    // Called when a row comes in sight with its new row view and cell.
    virtual void rowDidAppear(std::int64_t row, TableRowView& rowView);
    virtual double cellIndent(std::int64_t row) const;

    // Rows [first, first + removed) were replaced by `inserted` new rows: heights, selection and
    // the rows in sight follow.
    void rowsReplaced(std::int64_t first, std::int64_t removed, std::int64_t inserted);
    // Drops the live rows and places the rows in sight again.
    void refreshVisibleRows();
    void reloadCell(std::int64_t row);
    // Makes the row in sight again: a new row view and the cell asked for anew.
    void reloadRow(std::int64_t row);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct LiveRow {
        QPointer<TableRowView> rowView;
        QPointer<TableCellView> cell;
    };

    void rebuildTops(std::size_t from);
    void updateScrollBar();
    void layoutVisibleRows();
    void retire(LiveRow& live);
    void recycleCell(TableCellView* cell);
    void placeCell(std::int64_t row, LiveRow& live);
    LiveRow materialize(std::int64_t row, const QRect& frame);
    void applySelectionToLiveRows();

    TableViewDataSource* dataSource_ = nullptr;
    TableViewDelegate* delegate_ = nullptr;
    std::unique_ptr<TableColumn> column_;
    std::unordered_map<std::string, CellLayout> layouts_;
    std::unordered_map<std::string, std::vector<QPointer<TableCellView>>> pool_;
    std::vector<double> heights_;
    std::vector<double> tops_{0.0};
    std::map<std::int64_t, LiveRow> live_;
    IndexSet selection_;
    double rowHeight_ = 24;
    Color backgroundColor_ = Color::white();
    bool laying_ = false;
};
