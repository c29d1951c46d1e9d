#include "ui/tree/data_tree_model.h"

#include "foundation/str_utils.h"
#include "platform/qt/qstr.h"
#include "ui/tree/vts_data_link.h"

#include <QPainter>

namespace ui {

int TDataTreeModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : link_.NodeCount(); }

int TDataTreeModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 1; }

QVariant TDataTreeModel::data(const QModelIndex &index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    std::string text = platform::toStdString(link_.CellText(index.row()));
    foundation::StripHtml(text);
    return platform::toQString(text);
}

Qt::ItemFlags TDataTreeModel::flags(const QModelIndex &index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled : Qt::ItemIsDropEnabled;
}

void TDataTreeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    link_.PaintRow(*painter, option.rect, index.row(), option.state & QStyle::State_Selected);
}

QSize TDataTreeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    return QSize(option.rect.width(), link_.MeasuredHeight(index.row()));
}

}  // namespace ui
