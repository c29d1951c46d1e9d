#pragma once

// The tree view a data link binds to a dataset: a QTreeView whose few events the link and the
// drag-and-drop handler take over through the hooks below (the tree component's events).

#include <QList>
#include <QTreeView>

#include <functional>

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
    void SetHeaderImages(const TImageList *images);
    // The column that takes the width the others leave (-1: none): it alone stretches.
    int AutoSizeColumn() const { return autoSizeColumn_; }
    void SetAutoSizeColumn(int column);

    // How many bold "W" of the tree's font fit into Width pixels (0 when "W" has no width).
    int CharsPerWidth(int width) const;
    // The row at a point of the viewport, -1 when none.
    int RowAt(const QPoint &point) const;

protected:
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
    QList<TVirtualTreeColumn> columns_;
    const TImageList *headerImages_ = nullptr;
    int autoSizeColumn_ = -1;
};

}  // namespace ui
