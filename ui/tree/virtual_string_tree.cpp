/*
 * A flat list view that a data link binds to a dataset, with its wheel, focus, drag, drop and
 * search events handed to hooks. When OnKnownRowHeight is set and the view scrolls by rows, it
 * works out where rows far outside the view lie. It does this from their known heights, or
 * FarRowHeight, instead of measuring every row in between. indexAt, visualRect, verticalOffset and
 * visualRegionForSelection share this through view() and farHeight. A mouse press fixes
 * offsetBase_, and verticalOffset counts from that row while the button is down.
 */
#include "ui/tree/virtual_string_tree.h"

#include <QApplication>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace ui {

TVirtualStringTree::TVirtualStringTree(QWidget *parent) : QTreeView(parent) {}

// Applies the resize modes again to the header's sections as they now stand.
void TVirtualStringTree::SetColumns(const QList<TVirtualTreeColumn> &columns) {
    columns_ = columns;
    emit ColumnsChanged();
    SetAutoSizeColumn(autoSizeColumn_);
}

void TVirtualStringTree::SetAutoSizeColumn(int column) {
    autoSizeColumn_ = column;
    QHeaderView *head = header();
    for (int c = 0; c < head->count(); ++c)
        head->setSectionResizeMode(c, c == column ? QHeaderView::Stretch : QHeaderView::Interactive);
}

// Example: a width of 200 with a bold "W" 12 pixels wide gives 16.
int TVirtualStringTree::CharsPerWidth(int width) const {
    QFont bold = font();
    bold.setBold(true);
    const int w = QFontMetrics(bold).horizontalAdvance(QLatin1Char('W'));
    return w > 0 ? width / w : 0;
}

int TVirtualStringTree::RowAt(const QPoint &point) const {
    const QModelIndex index = indexAt(point);
    return index.isValid() ? index.row() : -1;
}

// Overlapping ranges, or ranges of several column blocks, list a row more than once. Sorting and
// unique leave each row once, so ranges 3–5 and 4–6 give 3, 4, 5, 6.
std::vector<int> TVirtualStringTree::SelectedRows() const {
    std::vector<int> rows;
    if (!selectionModel())
        return rows;
    // From the ranges: asking row by row is slow on long lists.
    for (const QItemSelectionRange &range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void TVirtualStringTree::keyboardSearch(const QString &search) {
    if (!OnIncrementalSearch || !model()) {
        QTreeView::keyboardSearch(search);
        return;
    }
    // An empty search clears the typed text and stops the timer.
    if (search.isEmpty()) {
        searchTyped_.invalidate();
        searchText_.clear();
        return;
    }
    // Keys typed within the interval add up, so "a" then "b" searches "ab", and a pause starts
    // over. The search starts at the current row, so a row that still matches stays current. With
    // 10 rows and row 7 current, the order is 7, 8, 9, 0 … 6. Without a match, nothing changes.
    const bool goingOn = searchTyped_.isValid() && searchTyped_.elapsed() <= QApplication::keyboardInputInterval();
    searchText_ = goingOn ? searchText_ + search : search;
    searchTyped_.start();
    const int count = model()->rowCount();
    const int start = currentIndex().isValid() ? currentIndex().row() : 0;
    for (int i = 0; i < count; ++i) {
        const int row = (start + i) % count;
        if (OnIncrementalSearch(row, searchText_) == 0) {
            setCurrentIndex(model()->index(row, 0));
            return;
        }
    }
}

// The height is at least 2 pixels, so each far row moves a position on even with a tiny font.
int TVirtualStringTree::FarRowHeight() const { return std::max(2, fontMetrics().height()); }

// The tree is a flat list scrolled by rows: the top row is the scroll bar's value.
bool TVirtualStringTree::farRowsKnown() const {
    return OnKnownRowHeight && model() && verticalScrollMode() == ScrollPerItem && model()->rowCount() > 0;
}

int TVirtualStringTree::farHeight(int row) const {
    const int known = OnKnownRowHeight(row);
    return known > 0 ? known : FarRowHeight();
}

TVirtualStringTree::View TVirtualStringTree::view() const {
    View v;
    const int count = model()->rowCount();
    // The scroll value is clamped into the rows. The do-while takes at least the first row, even
    // in a viewport with no height. Example: a viewport 100 high with rows 30 high holds four
    // rows, bottom 120, and the last row is partly hidden.
    v.first = std::clamp(verticalScrollBar()->value(), 0, count - 1);
    const int height = viewport()->height();
    int y = 0;
    int row = v.first;
    do {
        // A row in view is mostly measured; asking the view would search its items for the row.
        const int known = OnKnownRowHeight(row);
        y += known > 0 ? known : rowHeight(model()->index(row, 0));
        v.last = row++;
    } while (y < height && row < count);
    v.bottom = y;
    return v;
}

QModelIndex TVirtualStringTree::indexAt(const QPoint &point) const {
    // Inside the viewport the base view answers. So does the hidden part of the last row, down to
    // v.bottom.
    if (!farRowsKnown() || (point.y() >= 0 && point.y() < viewport()->height()))
        return QTreeView::indexAt(point);
    const View v = view();
    if (point.y() >= 0 && point.y() < v.bottom)
        return QTreeView::indexAt(point);
    const int column = header()->logicalIndexAt(point.x());
    if (column < 0)
        return {};
    // Above the view, rows stack upward from 0. With 30-pixel rows, y = -45 lies in the second row
    // above the first, which spans -60 to -30.
    if (point.y() < 0) {
        int y = 0;
        for (int row = v.first - 1; row >= 0; --row) {
            y -= farHeight(row);
            if (point.y() >= y)
                return model()->index(row, column);
        }
        return {};
    }
    // Below the view, rows stack from v.bottom, and a point past the last row gets no index.
    int y = v.bottom;
    for (int row = v.last + 1; row < model()->rowCount(); ++row) {
        y += farHeight(row);
        if (point.y() < y)
            return model()->index(row, column);
    }
    return {};
}

QRect TVirtualStringTree::visualRect(const QModelIndex &index) const {
    if (!farRowsKnown() || !index.isValid() || index.model() != model())
        return QTreeView::visualRect(index);
    const int row = index.row();
    const View v = view();
    if (row >= v.first && row <= v.last)
        return QTreeView::visualRect(index);
    // Far rows stack the same way as in indexAt, so the rectangle and the hit test agree on where
    // a far row lies.
    int y = 0;
    if (row < v.first) {
        for (int r = v.first - 1; r >= row; --r)
            y -= farHeight(r);
    } else {
        y = v.bottom;
        for (int r = v.last + 1; r < row; ++r)
            y += farHeight(r);
    }
    return QRect(columnViewportPosition(index.column()), y, columnWidth(index.column()), farHeight(row));
}

// The view keeps the press point across a press in content coordinates. Counted from the top row
// at the press, they cost only the rows scrolled over while the button is down, never every row
// above the view.
int TVirtualStringTree::verticalOffset() const {
    if (!farRowsKnown())
        return QTreeView::verticalOffset();
    // Example: pressed with row 10 on top and scrolled to row 13, with rows of 20 pixels, the
    // offset is 60. Scrolled back to row 8, it is -40.
    const int top = verticalScrollBar()->value();
    int offset = 0;
    for (int row = offsetBase_; row < top; ++row)
        offset += farHeight(row);
    for (int row = top; row < offsetBase_; ++row)
        offset -= farHeight(row);
    return offset;
}

QRegion TVirtualStringTree::visualRegionForSelection(const QItemSelection &selection) const {
    if (!farRowsKnown())
        return QTreeView::visualRegionForSelection(selection);
    const View v = view();
    QItemSelection inView;
    for (const QItemSelectionRange &range : selection) {
        // Each range is cut to the rows in view, and a range wholly outside is dropped.
        const int top = std::max(range.top(), v.first);
        const int bottom = std::min(range.bottom(), v.last);
        if (range.isValid() && top <= bottom)
            inView.append(QItemSelectionRange(model()->index(top, range.left()), model()->index(bottom, range.right())));
    }
    return QTreeView::visualRegionForSelection(inView);
}

void TVirtualStringTree::mousePressEvent(QMouseEvent *event) {
    // Only the first button of a press sets the base. A second button pressed while one is down
    // keeps the first button's base.
    if (event->buttons() == event->button())
        offsetBase_ = verticalScrollBar()->value();
    QTreeView::mousePressEvent(event);
}

void TVirtualStringTree::mouseMoveEvent(QMouseEvent *event) {
    // With no button down, the base follows the scroll position, so the offset is 0 between
    // presses.
    if (event->buttons() == Qt::NoButton)
        offsetBase_ = verticalScrollBar()->value();
    QTreeView::mouseMoveEvent(event);
}

void TVirtualStringTree::wheelEvent(QWheelEvent *event) {
    // The hook decides first; when it declines, the view scrolls as usual.
    if (OnMouseWheel && OnMouseWheel(event)) {
        event->accept();
        return;
    }
    QTreeView::wheelEvent(event);
}

void TVirtualStringTree::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    if (!farRowsKnown()) {
        QTreeView::currentChanged(current, previous);
    } else {
        // The view repaints the old row only where it is in view, without measuring the rows
        // between it and the view.
        QTreeView::currentChanged(current, QModelIndex());
        if (previous.isValid()) {
            const QRect rect = visualRect(previous);
            // The strip spans the viewport's whole width, so every column of the old row is
            // repainted.
            viewport()->update(QRect(0, rect.top(), viewport()->width(), rect.height()));
        }
    }
    if (OnFocusChanged)
        OnFocusChanged(current.isValid() ? current.row() : -1);
}

void TVirtualStringTree::startDrag(Qt::DropActions supportedActions) {
    // The hook replaces the drag entirely, and supportedActions is not passed on.
    if (OnCreateDataObject)
        OnCreateDataObject();
    else
        QTreeView::startDrag(supportedActions);
}

// Enter and move decide alike. An enter that is ignored gets no move events for that drag.
void TVirtualStringTree::dragEnterEvent(QDragEnterEvent *event) { dragMoveEvent(event); }

void TVirtualStringTree::dragMoveEvent(QDragMoveEvent *event) {
    // Without the hook, the base view's handling applies to both move and drop.
    if (!OnDragOver)
        return QTreeView::dragMoveEvent(event);
    if (OnDragOver(event)) {
        // Shift shows a move where the source allows one; the drop itself still reports a copy.
        const bool move = event->modifiers().testFlag(Qt::ShiftModifier) && event->possibleActions().testFlag(Qt::MoveAction);
        event->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TVirtualStringTree::dropEvent(QDropEvent *event) {
    if (!OnDrop)
        return QTreeView::dropEvent(event);
    OnDrop(event);
    // Copy, a move too (the handler moved the files itself): the source never deletes anything
    // after a drop here.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

}  // namespace ui
