/*
 * Answers Qt's model and delegate queries by asking the data link. Row count, cell text and
 * whether a row's text is cut come from the link; column count and header captions, hints and
 * pictures come from the link's tree. Painting and row height are handed to the link's PaintRow
 * and MeasuredHeight.
 */
#include "ui/tree/data_tree_model.h"

#include "foundation/str_utils.h"
#include "platform/qt/qstr.h"
#include "ui/image_list.h"
#include "ui/tree/virtual_string_tree.h"
#include "ui/tree/vts_data_link.h"

#include <QPainter>

#include <algorithm>

namespace ui {

// A flat list: only the invisible root has rows, and no row has children.
int TDataTreeModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : link_.NodeCount(); }

int TDataTreeModel::columnCount(const QModelIndex &parent) const {
    if (parent.isValid())
        return 0;
    const TVirtualStringTree *tree = link_.Tree();
    // At least one column is reported even when the tree has none, so that rows still show.
    return tree ? std::max<int>(1, static_cast<int>(tree->Columns().size())) : 1;
}

QVariant TDataTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    const TVirtualStringTree *tree = link_.Tree();
    if (orientation != Qt::Horizontal || !tree || section < 0 || section >= tree->Columns().size())
        return {};
    const TVirtualTreeColumn &column = tree->Columns().at(section);
    switch (role) {
    case Qt::DisplayRole: return column.Text;
    case Qt::ToolTipRole: return column.Hint.isEmpty() ? QVariant() : QVariant(column.Hint);
    case Qt::DecorationRole: {
        const TImageList *images = tree->HeaderImages();
        // The index is checked against the list's count, so a column whose image index is out of
        // range shows no picture.
        if (images && column.ImageIndex >= 0 && column.ImageIndex < images->Count())
            return images->Image(column.ImageIndex);
        return {};
    }
    default: return {};
    }
}

QVariant TDataTreeModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    // The hint shows a row's text only where the row cuts it off.
    if (role == Qt::ToolTipRole && !link_.TextCut(index.row()))
        return {};
    // Tags are stripped on a std::string copy and the result is converted back.
    std::string text = platform::toStdString(link_.CellText(index.row()));
    foundation::StripHtml(text);
    return platform::toQString(text);
}

Qt::ItemFlags TDataTreeModel::flags(const QModelIndex &index) const {
    // The invalid index, which is the root, accepts drops, so a drop on empty space below the rows
    // is allowed; rows can be selected and dragged.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled : Qt::ItemIsDropEnabled;
}

void TDataTreeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    link_.PaintRow(*painter, option.rect, index.row(), option.state & QStyle::State_Selected);
}

QSize TDataTreeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    // The width follows the cell's rectangle, while the height is the link's measured height for
    // that row.
    return QSize(option.rect.width(), link_.MeasuredHeight(index.row()));
}

}  // namespace ui
