#pragma once

// The model and delegate a data link puts on its tree: a flat list that is a live view over the
// dataset (row = RecNo - 1) and a painter of the link's cells. They hold no data of their own.

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

namespace ui {

class TVTSDataLink;

class TDataTreeModel : public QAbstractTableModel {
    Q_OBJECT

public:
    TDataTreeModel(TVTSDataLink &link, QObject *parent) : QAbstractTableModel(parent), link_(link) {}

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // The cell text without tags (what an export of the tree gives); as hint only for a row
    // whose text is taller than the row.
    QVariant data(const QModelIndex &index, int role) const override;
    // The tree's header columns: caption, hint and picture.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Row count changes pass through a reset: the link reloads as a whole.
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    // The header's columns changed.
    void ColumnsChanged() {
        beginResetModel();
        endResetModel();
    }

private:
    TVTSDataLink &link_;
};

class TDataTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    TDataTreeDelegate(TVTSDataLink &link, QObject *parent) : QStyledItemDelegate(parent), link_(link) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    TVTSDataLink &link_;
};

}  // namespace ui
