#include "ui/tree/virtual_string_tree.h"

#include <QDropEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QWheelEvent>

namespace ui {

TVirtualStringTree::TVirtualStringTree(QWidget *parent) : QTreeView(parent) {}

void TVirtualStringTree::SetColumns(const QList<TVirtualTreeColumn> &columns) {
    columns_ = columns;
    emit ColumnsChanged();
    SetAutoSizeColumn(autoSizeColumn_);
}

void TVirtualStringTree::SetHeaderImages(const TImageList *images) {
    headerImages_ = images;
    emit ColumnsChanged();
}

void TVirtualStringTree::SetAutoSizeColumn(int column) {
    autoSizeColumn_ = column;
    QHeaderView *head = header();
    for (int c = 0; c < head->count(); ++c)
        head->setSectionResizeMode(c, c == column ? QHeaderView::Stretch : QHeaderView::Interactive);
}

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

void TVirtualStringTree::wheelEvent(QWheelEvent *event) {
    if (OnMouseWheel && OnMouseWheel(event)) {
        event->accept();
        return;
    }
    QTreeView::wheelEvent(event);
}

void TVirtualStringTree::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    QTreeView::currentChanged(current, previous);
    if (OnFocusChanged)
        OnFocusChanged(current.isValid() ? current.row() : -1);
}

void TVirtualStringTree::startDrag(Qt::DropActions supportedActions) {
    if (OnCreateDataObject)
        OnCreateDataObject();
    else
        QTreeView::startDrag(supportedActions);
}

void TVirtualStringTree::dragEnterEvent(QDragEnterEvent *event) { dragMoveEvent(event); }

void TVirtualStringTree::dragMoveEvent(QDragMoveEvent *event) {
    if (!OnDragOver)
        return QTreeView::dragMoveEvent(event);
    if (OnDragOver(event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TVirtualStringTree::dropEvent(QDropEvent *event) {
    if (!OnDrop)
        return QTreeView::dropEvent(event);
    OnDrop(event);
    // Copy: the source never deletes anything after a drop here.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

}  // namespace ui
