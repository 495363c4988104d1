/*
 * Lays out a one-column table that keeps widgets just for the rows in sight. Row heights are
 * summed into tops_, which answers which row lies at a position and which rows the scroll offset
 * shows. layoutVisibleRows retires the rows that left and builds those that came in, taking cells
 * from a pool by identifier before making new ones. Changes to the data, the size or the scroll
 * offset all lead back to that layout. The selection is a set of row numbers, copied to the live
 * row views and reported to the delegate when it changes.
 */
#include "platform/appkit/TableView.hpp"

#include "platform/appkit/Button.hpp"
#include "platform/appkit/QtConversions.hpp"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace {

// A scroll bar that keeps its last drawing while nothing it shows has changed: tables refreshed
// on a timer are drawn again and again with the bar standing still. While the pointer is on it or
// it is held, it draws as usual (the part under the pointer is lit).
class StillScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void paintEvent(QPaintEvent* event) override {
        // The kept picture is dropped so that the first still paint afterwards draws afresh,
        // without the lit part.
        if (underMouse() || isSliderDown()) {
            picture_ = QImage();
            QScrollBar::paintEvent(event);
            return;
        }
        // The option gathers what the style draws from; with no active part, the picture suits a
        // bar the pointer is not on.
        QStyleOptionSlider option;
        initStyleOption(&option);
        option.subControls = QStyle::SC_All;
        option.activeSubControls = QStyle::SC_None;
        const double scale = devicePixelRatioF();
        const Key key{option.rect,
                      option.state,
                      option.direction,
                      option.palette.cacheKey(),
                      option.minimum,
                      option.maximum,
                      option.sliderPosition,
                      option.sliderValue,
                      option.singleStep,
                      option.pageStep,
                      option.orientation,
                      option.upsideDown,
                      style(),
                      scale};
        if (picture_.isNull() || !(key_ == key)) {
            // Rounded up to whole device pixels: a bar 9 wide at scale 1.25 gets 12 pixels, not
            // 11, so its edge is not cut off.
            picture_ = QImage(QSize(int(std::ceil(width() * scale)), int(std::ceil(height() * scale))),
                              QImage::Format_ARGB32_Premultiplied);
            picture_.setDevicePixelRatio(scale);
            picture_.fill(Qt::transparent);
            QPainter onPicture(&picture_);
            style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &onPicture, this);
            key_ = key;
        }
        QPainter painter(this);
        painter.drawImage(QPointF(0, 0), picture_);
    }

private:
    // The inputs the kept picture was drawn from. Anything else that comes to affect the drawing
    // must be added here, or the bar will show a stale picture.
    struct Key {
        QRect rect;
        QStyle::State state;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        qint64 palette = 0;
        int minimum = 0;
        int maximum = 0;
        int sliderPosition = 0;
        int sliderValue = 0;
        int singleStep = 0;
        int pageStep = 0;
        Qt::Orientation orientation = Qt::Vertical;
        bool upsideDown = false;
        const QStyle* style = nullptr;
        double scale = 1;
        bool operator==(const Key&) const = default;
    };
    Key key_;
    QImage picture_;
};

} // namespace

// With the defaults of this delegate a table has rows of its own row height, without cells, and
// lets each of them be selected.
TableCellView* TableViewDelegate::tableView(TableView&, TableColumn*, std::int64_t) {
    return nullptr;
}
double TableViewDelegate::tableViewHeightOfRow(TableView& tableView, std::int64_t) {
    return tableView.rowHeight();
}
bool TableViewDelegate::tableViewShouldSelectRow(TableView&, std::int64_t) {
    return true;
}
// Null makes materialize create a plain TableRowView.
std::unique_ptr<TableRowView> TableViewDelegate::tableViewRowViewForRow(TableView&, std::int64_t) {
    return nullptr;
}
void TableViewDelegate::tableViewSelectionDidChange(TableView&) {}

TableView::TableView(QWidget* parent)
    : QAbstractScrollArea(parent), column_(std::make_unique<TableColumn>("main")) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBar(new StillScrollBar(Qt::Vertical, this));
    // paintEvent fills the background itself.
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(20);
}

TableView::~TableView() = default;

void TableView::registerLayout(const std::string& identifier, CellLayout layout) {
    layouts_[identifier] = std::move(layout);
}

// Hands out a pooled cell if there is one, else builds one from the registered layout; null if
// there is no layout or it makes nothing. The cell comes back hidden under the viewport, and
// placeCell moves it into its row. A reused cell still holds the values of its former row.
TableCellView* TableView::makeView(const std::string& identifier, const void*) {
    auto& pooled = pool_[identifier];
    while (!pooled.empty()) {
        // A pooled cell may have been destroyed meanwhile; its pointer is then null and the next
        // one is tried.
        QPointer<TableCellView> cell = pooled.back();
        pooled.pop_back();
        if (cell) return cell;
    }
    auto it = layouts_.find(identifier);
    if (it == layouts_.end() || !it->second) return nullptr;
    std::unique_ptr<TableCellView> made = it->second();
    if (!made) return nullptr;
    made->identifier = identifier;
    made->setParent(viewport());
    made->hide();
    return made.release();
}

// This and the following load, ask and notify methods are where the table reaches its data source
// and delegate, each with an answer for when none is set. A negative row count is taken as 0.
std::int64_t TableView::loadRowCount() {
    return dataSource_ ? std::max<std::int64_t>(0, dataSource_->numberOfRows(*this)) : 0;
}

double TableView::loadRowHeight(std::int64_t row) {
    return delegate_ ? delegate_->tableViewHeightOfRow(*this, row) : rowHeight_;
}

TableCellView* TableView::loadCell(std::int64_t row) {
    return delegate_ ? delegate_->tableView(*this, column_.get(), row) : nullptr;
}

std::unique_ptr<TableRowView> TableView::loadRowView(std::int64_t row) {
    return delegate_ ? delegate_->tableViewRowViewForRow(*this, row) : nullptr;
}

bool TableView::askShouldSelect(std::int64_t row) {
    return delegate_ ? delegate_->tableViewShouldSelectRow(*this, row) : true;
}

void TableView::notifySelectionChanged() {
    if (delegate_) delegate_->tableViewSelectionDidChange(*this);
}

void TableView::rowDidAppear(std::int64_t, TableRowView&) {}

double TableView::cellIndent(std::int64_t) const {
    return 0;
}

// Rebuilds everything from the data source. The live rows are retired first, so their cells are
// back in the pool when the new rows ask for some.
void TableView::reloadData() {
    for (auto& [row, live] : live_)
        retire(live);
    live_.clear();
    const std::int64_t count = loadRowCount();
    heights_.assign(std::size_t(count), rowHeight_);
    for (std::int64_t r = 0; r < count; ++r) {
        const double h = loadRowHeight(r);
        // A height that is zero, negative, infinite or not a number would break the ascending
        // order the searches in tops_ rely on, so the default height replaces it.
        heights_[std::size_t(r)] = (std::isfinite(h) && h > 0) ? h : rowHeight_;
    }
    rebuildTops(0);
    // Selected rows past the new end are dropped before the layout, so new row views get the right
    // state; the delegate hears of it last, once the table is consistent.
    const std::size_t before = selection_.size();
    std::erase_if(selection_, [count](std::int64_t r) { return r >= count; });
    updateScrollBar();
    layoutVisibleRows();
    viewport()->update();
    if (selection_.size() != before) notifySelectionChanged();
}

// The column set is ignored, as there is a single column.
void TableView::reloadData(const IndexSet& forRowIndexes, const IndexSet&) {
    for (std::int64_t row : forRowIndexes)
        reloadCell(row);
}

// Rows out of sight need nothing, since they ask for a cell when they appear. The old cell goes to
// the pool first, so the delegate can get the same one back.
void TableView::reloadCell(std::int64_t row) {
    auto it = live_.find(row);
    if (it == live_.end()) return;
    if (it->second.cell) recycleCell(it->second.cell);
    it->second.cell = nullptr;
    placeCell(row, it->second);
}

// Updates heights and selection for a replaced run of rows without asking again for the heights of
// the others. The delegate is asked with the new row numbers, so its data must already hold the
// inserted rows.
void TableView::rowsReplaced(std::int64_t first, std::int64_t removed, std::int64_t inserted) {
    first = std::clamp<std::int64_t>(first, 0, numberOfRows());
    removed = std::clamp<std::int64_t>(removed, 0, numberOfRows() - first);
    std::vector<double> added(static_cast<std::size_t>(inserted));
    for (std::int64_t i = 0; i < inserted; ++i) {
        const double h = loadRowHeight(first + i);
        added[std::size_t(i)] = (std::isfinite(h) && h > 0) ? h : rowHeight_;
    }
    heights_.erase(heights_.begin() + first, heights_.begin() + first + removed);
    heights_.insert(heights_.begin() + first, added.begin(), added.end());
    rebuildTops(std::size_t(first));

    // Selected rows after the run shift with it: with first 2, removed 3 and inserted 1, row 1
    // stays, row 5 becomes 3, and row 3 is dropped. Only a dropped row is reported; a shift is
    // not.
    IndexSet moved;
    bool changed = false;
    for (std::int64_t r : selection_) {
        if (r < first)
            moved.insert(r);
        else if (r >= first + removed)
            moved.insert(r - removed + inserted);
        else
            changed = true;
    }
    selection_ = std::move(moved);
    refreshVisibleRows();
    if (changed) notifySelectionChanged();
}

// Builds all visible rows anew, because after a replacement the row numbers in live_ no longer
// match their contents.
void TableView::refreshVisibleRows() {
    for (auto& [row, live] : live_)
        retire(live);
    live_.clear();
    updateScrollBar();
    layoutVisibleRows();
    viewport()->update();
}

// tops_ has one entry more than there are rows, the last being the total height: heights 20, 30,
// 20 give 0, 20, 50, 70. Starting past 0 relies on the entry at that index being right already.
void TableView::rebuildTops(std::size_t from) {
    tops_.resize(heights_.size() + 1);
    if (from == 0) tops_[0] = 0;
    for (std::size_t i = from; i < heights_.size(); ++i)
        tops_[i + 1] = tops_[i] + heights_[i];
}

void TableView::updateScrollBar() {
    const double total = tops_.back();
    const int page = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(std::max(1, page));
    // The range ends where the last row meets the bottom: a total of 70.4 with a page of 50 gives
    // 21. A shorter range can pull the current offset back, so this comes before the layout.
    bar->setRange(0, std::max(0, int(std::ceil(total)) - page));
}

// Takes a point in the viewport and gives -1 outside the rows. A shared edge belongs to the lower
// row: with tops 0, 20, 50, 70, y = 20 finds 50 as the first greater top, hence row 1.
std::int64_t TableView::rowAt(Point point) const {
    const double y = point.y + scrollOffset();
    if (y < 0 || heights_.empty() || y >= tops_.back()) return -1;
    auto it = std::upper_bound(tops_.begin(), tops_.end(), y);
    return std::int64_t(it - tops_.begin()) - 1;
}

// The rectangle is in content coordinates, so the scroll offset is not taken off.
Rect TableView::rectOfRow(std::int64_t row) const {
    if (row < 0 || row >= numberOfRows()) return {};
    return Rect{0, tops_[std::size_t(row)], double(viewport()->width()), heights_[std::size_t(row)]};
}

// Returns the first row and a count. Rows that merely touch the edge are left out: with tops 0,
// 20, 50, 70, offset 20 and a viewport of 30, the bottom is 50 and the answer is row 1 alone.
std::pair<std::int64_t, std::int64_t> TableView::rowsInVisibleRect() const {
    if (heights_.empty()) return {0, 0};
    const double top = scrollOffset();
    const double bottom = top + viewport()->height();
    auto firstIt = std::upper_bound(tops_.begin(), tops_.end(), top);
    std::int64_t first = std::max<std::int64_t>(0, std::int64_t(firstIt - tops_.begin()) - 1);
    auto lastIt = std::lower_bound(tops_.begin(), tops_.end(), bottom);
    std::int64_t end = std::min<std::int64_t>(numberOfRows(), std::int64_t(lastIt - tops_.begin()));
    if (first >= numberOfRows() || end <= first) return {first, 0};
    return {first, end - first};
}

void TableView::layoutVisibleRows() {
    // Building rows calls out to the delegate, which may lead back here; a nested run would change
    // live_ while it is being walked.
    if (laying_) return;
    laying_ = true;
    const auto [first, count] = rowsInVisibleRect();
    const std::int64_t end = first + count;
    // Rows that left go first, so their cells are in the pool when the loop below builds the new
    // ones.
    for (auto it = live_.begin(); it != live_.end();) {
        if (it->first < first || it->first >= end) {
            retire(it->second);
            it = live_.erase(it);
        } else {
            ++it;
        }
    }
    const double offset = scrollOffset();
    const int width = viewport()->width();
    for (std::int64_t row = first; row < end; ++row) {
        auto it = live_.find(row);
        const QRect frame(0, int(std::lround(tops_[std::size_t(row)] - offset)), width,
                          int(std::lround(heights_[std::size_t(row)])));
        // A row that is still in sight is just moved and resized; its cell is not filled again.
        if (it != live_.end()) {
            if (it->second.rowView) {
                it->second.rowView->setGeometry(frame);
                if (it->second.cell) {
                    const int indent = int(std::lround(cellIndent(row)));
                    it->second.cell->setGeometry(indent, 0, std::max(0, width - indent), frame.height());
                }
            }
            continue;
        }
        live_.emplace(row, materialize(row, frame));
    }
    laying_ = false;
}

// Creates the widgets of one row. The frame is set before the cell is placed, as the cell takes
// its size from the row view, and the row is shown last, when it is complete.
TableView::LiveRow TableView::materialize(std::int64_t row, const QRect& frame) {
    LiveRow live;
    std::unique_ptr<TableRowView> made = loadRowView(row);
    TableRowView* rowView = made ? made.release() : new TableRowView();
    rowView->setParent(viewport());
    rowView->setGeometry(frame);
    rowView->setSelected(selection_.contains(row));
    live.rowView = rowView;
    placeCell(row, live);
    rowDidAppear(row, *rowView);
    rowView->show();
    return live;
}

// Replaces the row view as well as the cell, in the same place; a row out of sight is left alone.
void TableView::reloadRow(std::int64_t row) {
    auto it = live_.find(row);
    if (it == live_.end()) return;
    const QRect frame = it->second.rowView ? it->second.rowView->geometry() : QRect();
    retire(it->second);
    it->second = materialize(row, frame);
}

// Without a cell from the delegate the row stays empty.
void TableView::placeCell(std::int64_t row, LiveRow& live) {
    TableCellView* cell = loadCell(row);
    if (!cell || !live.rowView) return;
    // A cell is live in one row at a time.
    for (auto& [r, other] : live_) {
        // If the delegate returned a cell that another row still holds, that row lets go of it;
        // otherwise retiring that row would put the cell in the pool while it is shown here.
        if (r != row && other.cell == cell) other.cell = nullptr;
    }
    const int indent = int(std::lround(cellIndent(row)));
    cell->setParent(live.rowView);
    cell->setGeometry(indent, 0, std::max(0, live.rowView->width() - indent), live.rowView->height());
    cell->show();
    live.cell = cell;
    cell->viewDidMoveToWindow();
}

// The cell is moved out of its row view, or it would be deleted along with it. Cells without a
// registered layout are deleted instead of pooled.
void TableView::recycleCell(TableCellView* cell) {
    if (!cell) return;
    cell->hide();
    cell->setParent(viewport());
    if (cell->identifier.empty() || !layouts_.contains(cell->identifier)) {
        cell->deleteLater();
        return;
    }
    pool_[cell->identifier].push_back(cell);
}

void TableView::retire(LiveRow& live) {
    if (live.cell) recycleCell(live.cell);
    live.cell = nullptr;
    if (live.rowView) {
        live.rowView->hide();
        // The row view may be on the path of the event being handled: it goes once that is done.
        live.rowView->deleteLater();
    }
    live.rowView = nullptr;
}

// Selects from code: the delegate is not asked for permission, rows out of range are skipped, and
// a set equal to the present one sends no notification.
void TableView::selectRowIndexes(const IndexSet& indexes, bool byExtendingSelection) {
    IndexSet next = byExtendingSelection ? selection_ : IndexSet{};
    for (std::int64_t r : indexes) {
        if (r >= 0 && r < numberOfRows()) next.insert(r);
    }
    if (next == selection_) return;
    selection_ = std::move(next);
    applySelectionToLiveRows();
    notifySelectionChanged();
}

void TableView::deselectAll() {
    selectRowIndexes({}, false);
}

void TableView::applySelectionToLiveRows() {
    for (auto& [row, live] : live_) {
        if (live.rowView) live.rowView->setSelected(selection_.contains(row));
    }
}

// A click below the last row arrives as -1 and leaves the selection as it is.
void TableView::userSelectRow(std::int64_t row) {
    if (row < 0 || row >= numberOfRows()) return;
    if (!askShouldSelect(row)) return;
    selectRowIndexes({row}, false);
}

// Climbs from the widget through its parents until it meets a live row view. A pooled cell sits
// directly under the viewport, so it gives -1.
std::int64_t TableView::row(const QWidget* forView) const {
    for (const QWidget* w = forView; w && w != viewport(); w = w->parentWidget()) {
        for (const auto& [row, live] : live_) {
            if (live.rowView == w) return row;
        }
    }
    return -1;
}

TableRowView* TableView::rowView(std::int64_t atRow) const {
    auto it = live_.find(atRow);
    return it == live_.end() ? nullptr : it->second.rowView.data();
}

TableCellView* TableView::view(std::int64_t atRow) const {
    auto it = live_.find(atRow);
    return it == live_.end() ? nullptr : it->second.cell.data();
}

// Scrolls as little as needed: a row from 50 to 70 in a viewport of 60 at offset 0 moves the
// offset to 10. A row above the view is brought to the top edge.
void TableView::scrollRowToVisible(std::int64_t row) {
    if (row < 0 || row >= numberOfRows()) return;
    const double top = tops_[std::size_t(row)];
    const double bottom = tops_[std::size_t(row) + 1];
    const double offset = scrollOffset();
    if (top < offset)
        setScrollOffset(top);
    else if (bottom > offset + viewport()->height())
        setScrollOffset(bottom - viewport()->height());
}

double TableView::scrollOffset() const {
    return verticalScrollBar()->value();
}

// The scroll bar holds whole numbers and keeps them within its range; a changed value comes back
// through scrollContentsBy, which lays out the rows.
void TableView::setScrollOffset(double y) {
    verticalScrollBar()->setValue(int(std::lround(y)));
}

void TableView::setBackgroundColor(const Color& color) {
    backgroundColor_ = color;
    viewport()->update();
}

// Fills the background alone, as the rows are child widgets that paint themselves over it.
void TableView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), toQColor(backgroundColor_));
}

void TableView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The range depends on the viewport's height, so it is set before the rows are laid out from
    // the offset.
    updateScrollBar();
    layoutVisibleRows();
}

// The row widgets are moved one by one instead of shifting the viewport's pixels.
void TableView::scrollContentsBy(int, int) {
    layoutVisibleRows();
}

void TableView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    // The scroll area hands viewport events on in the viewport's coordinates, including those
    // that came up from a row's subviews.
    const QPointF at = event->position();
    userSelectRow(rowAt(Point{at.x(), at.y()}));
    event->accept();
}

void TableView::keyPressEvent(QKeyEvent* event) {
    const std::int64_t current = selectedRow();
    if (event->key() == Qt::Key_Space && current >= 0) {
        // The space bar clicks the selected row's check box, as a click on the box would.
        scrollRowToVisible(current);
        // view() knows just the live rows, which is why the row is scrolled into sight first. The
        // first enabled, visible check box in the cell is clicked and the search ends.
        if (TableCellView* cell = view(current))
            for (Button* box : cell->findChildren<Button*>())
                if (box->buttonType() == ButtonType::switchButton && box->isEnabled() &&
                    box->isVisibleTo(cell)) {
                    box->performClick();
                    break;
                }
        event->accept();
        return;
    }
    // With nothing selected, either arrow begins at row 0; otherwise the search begins one row
    // away from the current one.
    int step = 0;
    if (event->key() == Qt::Key_Down)
        step = 1;
    else if (event->key() == Qt::Key_Up)
        step = -1;
    else
        return QAbstractScrollArea::keyPressEvent(event);
    // Rows the delegate refuses (section headers) are stepped over, as a click could not pick
    // them either; with none left in that direction the selection stays.
    for (std::int64_t next = current < 0 ? 0 : current + step; next >= 0 && next < numberOfRows();
         next += step) {
        // Asked here because selectRowIndexes does not consult the delegate.
        if (!askShouldSelect(next)) continue;
        selectRowIndexes({next}, false);
        scrollRowToVisible(next);
        break;
    }
    event->accept();
}
