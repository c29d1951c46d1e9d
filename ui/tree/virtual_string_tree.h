#pragma once

// The tree view a data link binds to a dataset: a QTreeView whose few events the link and the
// drag-and-drop handler take over through the hooks below (the tree component's events).

#include <QElapsedTimer>
#include <QList>
#include <QTreeView>

#include <functional>
#include <vector>

namespace ui {

class TImageList;

// A column of the tree's header: caption, hint and picture (an index into HeaderImages, -1 none).
struct TVirtualTreeColumn {
    QString Text;
    QString Hint;
    int ImageIndex = -1;
};

class TVirtualStringTree : public QTreeView {
    Q_OBJECT

public:
    explicit TVirtualStringTree(QWidget *parent = nullptr);

    // True: the wheel event was handled.
    std::function<bool(QWheelEvent *)> OnMouseWheel;
    // The current row changed (-1: none).
    std::function<void(int row)> OnFocusChanged;
    // A drag starts: the hook runs the whole drag; the tree runs none of its own.
    std::function<void()> OnCreateDataObject;
    // Drop target: over (returns whether a drop is welcome) and drop.
    std::function<bool(QDropEvent *)> OnDragOver;
    std::function<void(QDropEvent *)> OnDrop;

    // The header's columns; none means the one column of a list without header.
    const QList<TVirtualTreeColumn> &Columns() const { return columns_; }
    void SetColumns(const QList<TVirtualTreeColumn> &columns);
    // Pictures of the header captions (not owned); none shows no pictures.
    const TImageList *HeaderImages() const { return headerImages_; }
    // The column that takes the width the others leave (-1: none): it alone stretches.
    int AutoSizeColumn() const { return autoSizeColumn_; }
    void SetAutoSizeColumn(int column);

    // A row's height when it is known without measuring the row (0: not yet known). With it, the
    // tree finds its way to rows far outside the view (the end of the list, a range up to the
    // end, a click after a scroll-bar jump) without measuring every row in between: outside the
    // view a row not yet measured counts as FarRowHeight.
    std::function<int(int row)> OnKnownRowHeight;

    // Incremental search: 0 when Row matches the text typed so far (letters typed within the
    // platform's keyboard input interval add up). Without it the rows' texts are searched.
    std::function<int(int row, const QString &text)> OnIncrementalSearch;
    // Searches from the current row on, round the end, and makes the first match current.
    void keyboardSearch(const QString &search) override;

    // How many bold "W" of the tree's font fit into Width pixels (0 when "W" has no width).
    int CharsPerWidth(int width) const;
    // The row at a point of the viewport, -1 when none.
    int RowAt(const QPoint &point) const;
    // The selected rows in tree order.
    std::vector<int> SelectedRows() const;
    // The height a row not yet measured counts with outside the view.
    int FarRowHeight() const;

    // Rows outside the view lie above or below it as far as their known heights say.
    QModelIndex indexAt(const QPoint &point) const override;
    QRect visualRect(const QModelIndex &index) const override;

protected:
    int verticalOffset() const override;
    // Only the rows in view are repainted.
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

signals:
    // The column list or its pictures changed.
    void ColumnsChanged();

private:
    // The rows in view: first and last, and the pixel row below the last.
    struct View {
        int first = 0;
        int last = -1;
        int bottom = 0;
    };
    bool farRowsKnown() const;
    View view() const;
    int farHeight(int row) const;

    QList<TVirtualTreeColumn> columns_;
    // Pointer positions kept across a press count from the top row at the press.
    int offsetBase_ = 0;
    QString searchText_;
    QElapsedTimer searchTyped_;
    const TImageList *headerImages_ = nullptr;
    int autoSizeColumn_ = -1;
};

}  // namespace ui
